// The ready example in sheetedit/example runs as a learner would use it: both
// entry areas filled, with Ins, Del, Backspace, Tab and the help page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/shared_block.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "platform/key_script.h"
#include "platform/state_file.h"
#include "sheetedit/sheetedit.h"

namespace lesson {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Example, RunsToTheEndWithTheLearnersLines) {
  const std::string dir = "sheetedit/example/";
  const std::string keys = read_file(dir + "keys.txt");
  ASSERT_FALSE(keys.empty()) << "tests run from the source folder";
  vpc::Machine m;
  vpc::ScriptFrontEnd front(vpc::parse_key_script(keys, "keys.txt"));
  m.set_front_end(&front);
  vpc::load_state(m, dir + "state.json");
  front.start(m.keyboard);
  std::vector<std::string> help_rows;
  std::vector<std::string> first_area;  // rows 15-18 while the status line waits
  front.on_wait = [&](const vpc::Screen& s) {
    if (s.visible_page() == 2 && help_rows.empty()) help_rows.push_back(s.row_text(2, 4));
    if (s.visible_page() == 0 && s.row_text(0, 25).find("Press SPACE") != std::string::npos)
      for (int r = 15; r <= 18; ++r) first_area.push_back(s.row_text(0, r).substr(4, 30));
  };

  std::string next;
  try {
    run_sheetedit(m);
  } catch (const vpc::SwitchRequest& r) {
    next = r.program;
  }
  EXPECT_EQ(next, "driver");
  EXPECT_EQ(front.remaining(), 0u);
  ASSERT_EQ(help_rows.size(), 1u);
  EXPECT_EQ(help_rows[0].substr(3, 41), "WRITING OBJECTIVES, BENEFITS AND FEATURES");
  EXPECT_EQ(first_area, (std::vector<std::string>{"Help busy parents             ", "plan       meals for the week ",
                                                  "in ten minutes                ", std::string(30, ' ')}));
  auto row = [&](int r) { return m.screen.row_text(0, r); };
  EXPECT_EQ(row(15).substr(4, 29), "You spend less time shopping ");
  EXPECT_EQ(row(16).substr(4, 20), "You waste less food ");
  EXPECT_EQ(row(17), std::string(80, ' '));
  EXPECT_EQ(row(20).substr(4, 10), "Well done.");
  EXPECT_EQ(row(6).substr(0, 19), "\xBAHelp busy parents ");
  // The whole screen, colours and cursor included, against the dump that was
  // checked by eye; on a difference the actual dump is kept beside the build.
  const std::string want = read_file(dir + "expected_dump.txt");
  const std::string got = vpc::dump_screen(m.screen);
  if (got != want) {
    std::istringstream a(got), b(want);
    std::string la, lb;
    int line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
    const std::string kept = testing::TempDir() + "sheetedit_example_dump.txt";
    std::ofstream(kept, std::ios::binary) << got;
    ADD_FAILURE() << "the dump differs from line " << line << "\n  got:  " << la << "\n  want: " << lb
                  << "\n  actual dump kept in " << kept;
  }
  SharedBlock b(m.block);
  EXPECT_EQ(b.pause_code, 1.0f);
  EXPECT_EQ(b.prompt_pos, "2579");
}

}  // namespace
}  // namespace lesson
