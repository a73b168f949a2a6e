// `lesson shots` on the demo lesson: by default a shot per frame step, each
// captioned with the frame it shows and linked to its source line, walked
// without a key script; with --every-key every changed screen at a key wait.
#include "tools/shots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "driver/lesson_plan.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";

using testkit::slurp;

TEST(Shots, EveryKeyKeepsEveryChangedScreenOnce) {
  testkit::TempDir out;
  const ShotsResult r = take_shots(kDemo, out.path() / "shots", {kDemo / "demo-keys.txt", {}, true});
  ASSERT_TRUE(r.complete) << r.error;
  ASSERT_GT(r.shots.size(), 100u);  // one per keystroke of the sign-in and the worksheet
  std::string previous;
  for (const Shot& s : r.shots) {
    SCOPED_TRACE(s.name);
    const std::string dump = slurp(out.path() / "shots" / (s.name + ".txt"));
    EXPECT_NE(dump, previous);  // an unchanged screen is kept once
    previous = dump;
  }
  EXPECT_EQ(r.shots.front().frame, "sign-in");
  EXPECT_EQ(r.shots.back().frame, "goodbye");
  EXPECT_EQ(r.shots.back().program, "driver");  // the closing pause is the driver's
  EXPECT_NE(previous.find("Well done, Sam!"), std::string::npos);
}

// The default: the demo's key script gives a shot per step, each shot names
// the frame it shows (not the one about to start), and every frame that
// waits is on the sheet, linked to its line in the source page.
TEST(Shots, OneShotPerFrameStepCaptionedWithItsFrameAndLine) {
  testkit::TempDir out;
  const fs::path dir = out.path() / "shots";
  const ShotsResult r = take_shots(kDemo, dir, {kDemo / "demo-keys.txt"});
  ASSERT_TRUE(r.complete) << r.error;
  std::map<std::string, int> per_frame;
  for (const Shot& s : r.shots) ++per_frame[s.frame];
  EXPECT_EQ(per_frame["sign-in"], 1);
  EXPECT_EQ(per_frame["three-windows"], 3);  // each window
  EXPECT_EQ(per_frame["quiz-wide"], 3);      // each question with its feedback
  EXPECT_EQ(per_frame["kinds"], 1);          // the six answers are one step
  EXPECT_LE(per_frame["worksheet"], 4);      // the typing is not, the status waits are
  EXPECT_LE(r.shots.size(), 30u);

  const LessonPlan plan = load_lesson(kDemo);
  const std::string sheet = slurp(dir / "index.html");
  const std::string source = slurp(dir / "source.html");
  for (const Shot& s : r.shots) {
    SCOPED_TRACE(s.name);
    EXPECT_NE(sheet.find("src=\"" + s.name + ".png\""), std::string::npos);
    if (s.frame == "sign-in") continue;
    const FrameEntry* e = plan.index.find(s.frame);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(s.source_line, e->source_line);
    EXPECT_NE(sheet.find("href=\"source.html#L" + std::to_string(e->source_line) + "\""), std::string::npos);
    EXPECT_NE(source.find("id=\"L" + std::to_string(e->source_line) + "\""), std::string::npos);
  }
  // The first windowed shot shows window 1 with the page, captioned as wframe's.
  const auto w = std::find_if(r.shots.begin(), r.shots.end(), [](const Shot& s) { return s.frame == "three-windows"; });
  ASSERT_NE(w, r.shots.end());
  EXPECT_EQ(w->module, "wframe");
  EXPECT_NE(slurp(dir / (w->name + ".txt")).find("OBJECTIVES"), std::string::npos);
}

TEST(Shots, WithoutKeysTheWalkingLearnerReachesEveryFrame) {
  testkit::TempDir out;
  const ShotsResult r = take_shots(kDemo, out.path() / "shots");
  ASSERT_TRUE(r.complete) << r.error;
  std::set<std::string> frames;
  for (const Shot& s : r.shots) frames.insert(s.frame);
  const LessonPlan plan = load_lesson(kDemo);
  for (size_t i = 0; i < plan.script.frames.size(); ++i) {
    const ScriptFrame& f = plan.script.frames[i];
    // persona frames draw nothing; a NOPROMPT page is drawn over before any wait.
    if (f.module == "persona" || f.module == "persona2" || f.args[2] == "NOPROMPT") continue;
    EXPECT_TRUE(frames.count(f.name(i))) << f.name(i);
  }
  EXPECT_FALSE(frames.count("sign-in"));  // the walking learner's data is given, so nothing is asked
}

TEST(Shots, ARunThatEndsEarlyStillWritesItsSheetAndItsLastScreen) {
  testkit::TempDir out;
  out.write("keys.txt", "Sam{Enter}");
  const ShotsResult r = take_shots(kDemo, out.path() / "shots", {out.path() / "keys.txt"});
  EXPECT_FALSE(r.complete);
  EXPECT_NE(r.error.find("(in driver)"), std::string::npos) << r.error;
  EXPECT_NE(slurp(out.path() / "shots" / "index.html").find("the run ended early"), std::string::npos);
  ASSERT_EQ(r.shots.size(), 1u);  // the sign-in as it was when the keys ran out
  EXPECT_NE(slurp(out.path() / "shots" / "shot-001.txt").find("Sam"), std::string::npos);
}

}  // namespace
}  // namespace lesson
