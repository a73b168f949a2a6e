// `lesson new`: the lesson it writes passes `lesson check` without a finding,
// uses every module, plays to its end, and nothing already there is overwritten.
#include "tools/new_lesson.h"

#include <gtest/gtest.h>

#include <set>

#include "play/play.h"
#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "platform/dump.h"
#include "tests/testkit.h"
#include "tools/check.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

constexpr const char* kKeys =
    "Sam{Enter}the Quickpost franker{Enter}F{Enter}{Space}"  // sign-in
    "{Space}{Space}"                                  // wframe's windows 2 and 3
    "{Space}{Space}{Space}"                           // splitframe; tabledemo's pause and its Space
    "{Space}B{Space}A"                                // choiceq
    "{Space}YYYYYY{Space}"                            // yesnoq; persona's pause
    "{Space}Objective one{Enter}{Enter}{Space}Benefit one{Enter}{Enter}"  // the worksheet
    "{Space}{Space}";                                                     // the closing frame

TEST(NewLesson, PassesCheckUsesEveryModuleAndPlaysToItsEnd) {
  testkit::TempDir t;
  const fs::path dir = t.path() / "mine";
  write_new_lesson(dir);
  const CheckReport r = check_lesson(dir);
  EXPECT_EQ(r.findings.size(), 0u) << r.text();

  auto plan = std::make_shared<const LessonPlan>(load_lesson(dir));
  std::set<std::string> modules;
  for (const auto& f : plan->script.frames) modules.insert(f.module);
  EXPECT_EQ(modules.size(), 9u);

  vpc::Machine m;
  const HeadlessRun run = play_headless(plan, vpc::parse_key_script(kKeys), m);
  EXPECT_EQ(run.frames.size(), plan->script.frames.size());
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_NE(vpc::dump_screen(m.screen).find("Well done, Sam!"), std::string::npos);
}

TEST(NewLesson, ImageBlocksAsTheScreenTakesThem) {
  // 5 pixels a row: two bytes, the second padded; word 0 is the width in bits.
  EXPECT_EQ(image_block({"12301", "....3"}), std::string("\x0a\x00\x02\x00\x6c\x40\x00\xc0", 8));
}

TEST(NewLesson, NeverWritesIntoAFolderInUse) {
  testkit::TempDir t;
  t.write("lesson.toml", "title = \"mine\"\n");
  EXPECT_THROW(write_new_lesson(t.path()), LessonError);
  EXPECT_EQ(testkit::slurp(t.path() / "lesson.toml"), "title = \"mine\"\n");
  EXPECT_FALSE(fs::exists(t.path() / "lesson.src"));
}

}  // namespace
}  // namespace lesson
