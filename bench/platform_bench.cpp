// What a program switch costs: in one process through the host, and as a
// program run as its own executable with the state file in and out.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/shared_block.h"
#include "modules/registry.h"
#include "platform/host.h"
#include "platform/state_file.h"
#include "tests/testkit.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

void hop(vpc::Machine& m) { m.switch_program("back"); }

void BM_SwitchInProcess(benchmark::State& state) {
  testkit::Bench bench;
  vpc::ProgramTable table;
  table.add("hop", hop);
  for (auto _ : state) benchmark::DoNotOptimize(vpc::run_one(table, bench.machine, "hop"));
}
BENCHMARK(BM_SwitchInProcess);

void fill_learner(vpc::Block& block) {
  block.set("learner_a", std::string("Pat Smith"));
  block.set("learner_b", std::string("Widgets Ltd"));
  block.set("learner_c", std::string("the Widget 3000"));
  block.set("learner_d", std::string("buyers"));
  block.set("learner_e", std::string("faster"));
  block.set("learner_f", std::string("cheaper"));
  block.set("learner_sex", std::string("M"));
}

void BM_PersonaInProcess(benchmark::State& state) {
  testkit::Bench bench;
  fill_learner(bench.machine.block);
  const vpc::ProgramTable table = lesson::module_programs();
  for (auto _ : state) benchmark::DoNotOptimize(vpc::run_one(table, bench.machine, "persona"));
}
BENCHMARK(BM_PersonaInProcess);

void BM_SaveState(benchmark::State& state) {
  testkit::Bench bench;
  const fs::path file = bench.dir.path() / "state.json";
  for (auto _ : state) vpc::save_state(bench.machine, file);
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

void BM_LoadState(benchmark::State& state) {
  testkit::Bench bench;
  const fs::path file = bench.dir.path() / "state.json";
  vpc::save_state(bench.machine, file);
  vpc::Machine m;
  for (auto _ : state) vpc::load_state(m, file);
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond);

// <build>/bin/persona, beside this benchmark in <build>/bin.
fs::path persona_executable() {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  for (const fs::path& p : {self.parent_path() / "persona", self.parent_path().parent_path() / "bin" / "persona"})
    if (fs::exists(p)) return p;
  return {};
}

void BM_PersonaExecutable(benchmark::State& state) {
  const fs::path exe = persona_executable();
  if (exe.empty()) {
    state.SkipWithError("no persona executable beside the benchmark");
    return;
  }
  testkit::TempDir dir;
  vpc::Machine m;
  lesson::complete_block(m.block);
  m.block.set("true_value", -1.0f);
  m.block.set("return_program", std::string("driver"));
  fill_learner(m.block);
  m.drives.map('C', dir.path());
  const fs::path file = dir.path() / "state.json";
  vpc::save_state(m, file);
  const std::string exe_s = exe.string(), file_s = file.string();
  // Each run's output is the next run's input: persona switches with no pause left.
  for (auto _ : state) {
    char* argv[] = {const_cast<char*>(exe_s.c_str()), const_cast<char*>("--state"), const_cast<char*>(file_s.c_str()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe_s.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start persona");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("persona did not switch");
      return;
    }
  }
  state.counters["state_bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_PersonaExecutable)->Unit(benchmark::kMillisecond)->UseRealTime();

// A driver that keeps its own data in the block: N fields of its own besides
// the programs' ones, loaded from a state file and saved again. Linear in N is
// the goal (10 x the fields, at most 12 x the time).
void BM_StateWithDriverFields(benchmark::State& state) {
  testkit::TempDir dir;
  vpc::Machine m;
  lesson::complete_block(m.block);
  m.drives.map('C', dir.path());
  for (long i = 0; i < state.range(0); ++i) {
    const std::string name = "driver_" + std::to_string(i);
    if (i % 2) {
      m.block.set(name, static_cast<float>(i));
    } else {
      m.block.set(name, std::string("answer ") + std::to_string(i));
    }
  }
  const fs::path file = dir.path() / "state.json";
  vpc::save_state(m, file);
  for (auto _ : state) {
    vpc::Machine back;
    vpc::load_state(back, file);
    vpc::save_state(back, file);
  }
  state.counters["fields"] = static_cast<double>(m.block.fields().size());
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_StateWithDriverFields)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The state of persona's example after one run: what a driver's file holds
// between two programs of a text lesson.
void BM_SaveLoadTextMachine(benchmark::State& state) {
  testkit::Bench bench;
  fill_learner(bench.machine.block);
  bench.machine.screen.put_text("The screen of a text frame");
  const fs::path file = bench.dir.path() / "state.json";
  for (auto _ : state) {
    vpc::save_state(bench.machine, file);
    vpc::load_state(bench.machine, file);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_SaveLoadTextMachine)->Unit(benchmark::kMillisecond);

}  // namespace
