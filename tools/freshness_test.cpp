// Built files follow their sources: a changed source is rebuilt before a run,
// an unchanged one is left alone, and a source that does not build stops the
// run with its line while the old built files stay as they were (the runner's
// own test plays a changed source: cli/lesson_command_test.cpp).
#include "tools/freshness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/lesson_error.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";
using testkit::slurp;
const auto replace_in = testkit::replace_in_file;

fs::path copy_demo(const testkit::TempDir& t) {
  const fs::path dir = t.path() / "demo";
  fs::copy(kDemo, dir, fs::copy_options::recursive);
  return dir;
}

TEST(Freshness, AChangedSourceIsRebuiltOnceAndSaysWhich) {
  testkit::TempDir t;
  const fs::path dir = copy_demo(t);
  EXPECT_EQ(bring_up_to_date(dir).note(), "");  // the demo's built files are committed up to date
  replace_in(dir / "lesson.src", "Well done, &2!", "Well played, &2!");
  const Freshness f = bring_up_to_date(dir);
  EXPECT_EQ(f.note(), "rebuilt from a changed source: lesson.src -> un3a.dat + un3a.idx");
  EXPECT_NE(slurp(dir / "un3a.dat").find("Well played"), std::string::npos);
  EXPECT_TRUE(bring_up_to_date(dir).rebuilt.empty());

  replace_in(dir / "help.src", "@frame", "@frame");  // unchanged text: nothing to do
  EXPECT_TRUE(bring_up_to_date(dir).rebuilt.empty());
  fs::remove(dir / "help.dat");
  EXPECT_EQ(bring_up_to_date(dir).note(), "rebuilt from a changed source: help.src -> help.dat + help.idx");
}

TEST(Freshness, ASourceThatDoesNotBuildStopsWithItsLineAndKeepsTheOldFiles) {
  testkit::TempDir t;
  const fs::path dir = copy_demo(t);
  const std::string old_dat = slurp(dir / "un3a.dat"), old_help = slurp(dir / "help.dat");
  replace_in(dir / "lesson.src", "@frame goodbye", "@frame goodbye\n@oops");
  replace_in(dir / "help.src", "help on writing", "help on writing well");  // not written either
  try {
    bring_up_to_date(dir);
    FAIL() << "no error";
  } catch (const LessonError& e) {
    EXPECT_NE(std::string(e.what()).find("lesson.src:"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("unknown directive \"@oops\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(slurp(dir / "un3a.dat"), old_dat);
  EXPECT_EQ(slurp(dir / "help.dat"), old_help);
}

}  // namespace
}  // namespace lesson
