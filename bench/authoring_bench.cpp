// What the authoring tools cost on the demo lesson: the preview's replay to
// its last frame after a save (freshness, load, the walk through every frame
// before it), and a whole `lesson check`, which walks the lesson too. The
// preview's target is a replay within a second of the save.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "driver/driver.h"
#include "play/play.h"
#include "tools/check.h"
#include "tools/freshness.h"
#include "tools/walk.h"

namespace {

const std::filesystem::path kDemo = std::filesystem::path(__FILE__).parent_path().parent_path() / "lessons" / "demo";

void BM_PreviewReplayToTheLastFrame(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(lesson::bring_up_to_date(kDemo));
    auto plan = std::make_shared<const lesson::LessonPlan>(lesson::load_lesson(kDemo));
    vpc::Machine m;
    std::string running = lesson::kDriverProgram;
    lesson::WalkFrontEnd walk(plan, m, running);
    m.set_front_end(&walk);
    lesson::run_lesson(lesson::lesson_table(plan, lesson::DriverOptions{lesson::default_learner(plan->script)}), m,
                       &running);
    m.set_front_end(nullptr);
    benchmark::DoNotOptimize(m.screen.generation());
  }
}
BENCHMARK(BM_PreviewReplayToTheLastFrame)->Unit(benchmark::kMillisecond);

void BM_CheckTheDemo(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lesson::check_lesson(kDemo).findings.size());
}
BENCHMARK(BM_CheckTheDemo)->Unit(benchmark::kMillisecond);

}  // namespace
