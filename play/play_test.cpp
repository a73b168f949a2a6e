// Playing a lesson in one process: the whole demo lesson headless with its key
// script, its progress records, the learner leaving early, and where the demo is found.
#include "play/play.h"

#include <gtest/gtest.h>

#include <numeric>

#include "common/shared_block.h"
#include "driver/lesson_plan.h"
#include "driver/progress.h"
#include "platform/dump.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";

std::string demo_keys() { return read_text_file(kDemo / "demo-keys.txt"); }

std::string graphics_row(const vpc::Screen& s, int row) {
  const auto& cells = s.graphics_cells()[static_cast<size_t>(row - 1)];
  return std::string(cells.begin(), cells.end());
}

TEST(Runner, TheDemoLessonPlaysToItsClosingFrame) {
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  vpc::Machine m;
  long waits = 0;
  const HeadlessRun run =
      play_headless(plan, vpc::parse_key_script(demo_keys()), m, {}, [&](const vpc::Machine&) { ++waits; });
  std::vector<long> all(plan->script.frames.size());
  std::iota(all.begin(), all.end(), 0L);
  EXPECT_EQ(run.frames, all);  // every frame once, in order
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(run.waits, waits);
  EXPECT_GT(run.waits, 100);
  // The closing frame, with the learner's name, is what the learner sees last.
  EXPECT_NE(graphics_row(m.screen, 4).find("Well done, Sam!"), std::string::npos) << vpc::dump_screen(m.screen);
  SharedBlock b(m.block);
  EXPECT_EQ(b.slot(3), "the Quickpost franker");
  EXPECT_EQ(b.slot(6), "Alex");  // persona ran
  EXPECT_EQ(b.slot(8), "her");
  EXPECT_EQ(b.pause_code, 0.0f);  // the closing pause was carried out
}

TEST(Runner, TheDemoUsesEveryAnswerAndPutsTheYesNoItemsOnTheAnswerRows) {
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  vpc::Machine m;
  std::string pages;  // every screen after the sign-in, as the learner sees it
  bool yes_no_checked = false;
  play_headless(plan, vpc::parse_key_script(demo_keys()), m, {}, [&](const vpc::Machine& at) {
    if (driver_frame(at.block) < 0) return;
    pages += vpc::dump_screen(at.screen);
    if (plan->script.frames[static_cast<size_t>(driver_frame(at.block))].module != "yesnoq" ||
        graphics_row(at.screen, 3).find("Benefits:") == std::string::npos)
      return;
    // yesnoq asks on rows 13, 14 and 16-19 in column 5: each has its item beside it.
    for (int row = 12; row <= 20; ++row) {
      const std::string text = graphics_row(at.screen, row);
      const bool asked = row == 13 || row == 14 || (row >= 16 && row <= 19);
      EXPECT_EQ(text[6] != '\0' && text[6] != ' ', asked) << "row " << row << ": " << text;
    }
    yes_no_checked = true;
  });
  EXPECT_TRUE(yes_no_checked);
  // The demo keys' answers: each one the sign-in asks for shows on a page.
  for (const char* answer : {"Sam", "the Quickpost franker", "Mailright Ltd", "small offices", "Alex", "Sales manager",
                             " her "})
    EXPECT_NE(pages.find(answer), std::string::npos) << answer;
}

TEST(Runner, TheDemoProgressRecordFitsASuspendData) {
  // SCORM 1.2 keeps 4,096 characters of suspend data.
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  vpc::Machine m;
  size_t longest = 0;
  long boundaries = 0;
  DriverOptions o;
  o.on_frame_boundary = [&](const Progress& p) {
    const std::string text = encode_progress(p);
    longest = std::max(longest, text.size());
    EXPECT_EQ(decode_progress(text).frame, p.frame);
    ++boundaries;
  };
  play_headless(plan, vpc::parse_key_script(demo_keys()), m, o);
  EXPECT_EQ(boundaries, static_cast<long>(plan->script.frames.size()));
  EXPECT_GT(longest, 100u);
  EXPECT_LT(longest, 1024u);
  RecordProperty("longest_progress_record", static_cast<int>(longest));
}

TEST(Runner, QuittingAtAPauseGoesToTheClosingFrame) {
  std::string keys = demo_keys();
  keys = keys.substr(0, keys.find("# persona:")) + "Q{Space}";
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  vpc::Machine m;
  const HeadlessRun run = play_headless(plan, vpc::parse_key_script(keys), m);
  ASSERT_GE(run.frames.size(), 3u);
  const size_t persona = 9, goodbye = plan->script.closing;
  ASSERT_EQ(plan->script.frames[persona].module, "persona");
  EXPECT_EQ(run.frames[run.frames.size() - 2], static_cast<long>(persona));
  EXPECT_EQ(run.frames.back(), static_cast<long>(goodbye));
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_NE(graphics_row(m.screen, 4).find("Well done, Sam!"), std::string::npos);
  EXPECT_EQ(SharedBlock(m.block).slot(6), "");  // persona skipped its copies
}

TEST(Runner, FindsTheDemoBesideTheBuildTree) {
  testkit::TempDir t;
  t.write("lessons/demo/lesson.toml", "");
  fs::create_directories(t.path() / "build" / "bin");
  EXPECT_EQ(find_demo_lesson(t.path() / "build" / "bin" / "lesson"),
            fs::weakly_canonical(t.path() / "lessons" / "demo"));
}

}  // namespace
}  // namespace lesson
