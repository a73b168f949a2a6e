// The whole demo lesson played headless with its key script, start to end:
// sign-in, the fourteen frames, the closing pause. Delays are recorded, not slept.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "play/play.h"
#include "driver/lesson_plan.h"
#include "tools/lesson_source.h"

namespace {

// The source tree this file was built from (CMake names sources by absolute path).
const std::filesystem::path kDemo = std::filesystem::path(__FILE__).parent_path().parent_path() / "lessons" / "demo";

void BM_DemoLessonHeadless(benchmark::State& state) {
  auto plan = std::make_shared<const lesson::LessonPlan>(lesson::load_lesson(kDemo));
  const auto keys = vpc::parse_key_script(lesson::read_text_file(kDemo / "demo-keys.txt"));
  lesson::HeadlessRun run;
  for (auto _ : state) {
    vpc::Machine m;
    run = lesson::play_headless(plan, keys, m);
    benchmark::DoNotOptimize(m.screen.generation());
  }
  state.counters["switches"] = static_cast<double>(run.switches);
  state.counters["key_waits"] = static_cast<double>(run.waits);
  state.counters["delayed_ms"] = static_cast<double>(run.delayed_ms);
}
BENCHMARK(BM_DemoLessonHeadless)->Unit(benchmark::kMillisecond);

// Loading the lesson: script, frame index and logo.
void BM_LoadDemoLesson(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lesson::load_lesson(kDemo));
}
BENCHMARK(BM_LoadDemoLesson)->Unit(benchmark::kMicrosecond);

// Compiling a source of N frames of one record each: linear in the frames
// (a search of the index per new label once made 40,000 frames take seconds).
void BM_CompileFrames(benchmark::State& state) {
  std::string src;
  for (long i = 1; i <= state.range(0); ++i) src += "@frame f" + std::to_string(i) + "\nText.\n";
  for (auto _ : state) benchmark::DoNotOptimize(lesson::compile_lesson_source(src, "bench.src"));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileFrames)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
