// `lesson shots` on the demo lesson: a PNG and a text dump of every screen the
// learner sees at a key wait, each screen once, and a contact sheet naming them.
#include "tools/shots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";

using testkit::slurp;

TEST(Shots, EveryScreenOfTheDemoOnceWithAContactSheet) {
  testkit::TempDir out;
  const ShotsResult r = take_shots(kDemo, kDemo / "demo-keys.txt", out.path() / "shots");
  ASSERT_TRUE(r.complete) << r.error;
  ASSERT_GT(r.shots.size(), 20u);
  const std::string sheet = slurp(out.path() / "shots" / "index.html");
  std::string previous;
  for (const Shot& s : r.shots) {
    SCOPED_TRACE(s.name);
    const std::string dump = slurp(out.path() / "shots" / (s.name + ".txt"));
    EXPECT_NE(dump, previous);  // an unchanged screen is kept once
    previous = dump;
    EXPECT_EQ(slurp(out.path() / "shots" / (s.name + ".png")).substr(1, 3), "PNG");
    EXPECT_NE(sheet.find("src=\"" + s.name + ".png\""), std::string::npos);
  }
  EXPECT_EQ(r.shots.front().frame, "sign-in");
  EXPECT_EQ(r.shots.back().frame, "goodbye");
  EXPECT_EQ(r.shots.back().program, "driver");  // the closing pause is the driver's
  EXPECT_NE(previous.find("Well done, Sam!"), std::string::npos);
  EXPECT_NE(sheet.find("the lesson reached its end"), std::string::npos);
}

TEST(Shots, ARunThatEndsEarlyStillWritesItsSheet) {
  testkit::TempDir out;
  out.write("keys.txt", "Sam{Enter}");
  const ShotsResult r = take_shots(kDemo, out.path() / "keys.txt", out.path() / "shots");
  EXPECT_FALSE(r.complete);
  EXPECT_NE(r.error.find("(in driver)"), std::string::npos) << r.error;
  EXPECT_NE(slurp(out.path() / "shots" / "index.html").find("the run ended early"), std::string::npos);
  EXPECT_EQ(r.shots.size(), 5u);  // the empty sign-in, then S, a, m and Enter each change the screen
}

}  // namespace
}  // namespace lesson
