// splitframe: the block-character frame, the 24 texts at their fixed places,
// the colour codes, the bottom area's rows and the early return after Q.
#include "splitframe/splitframe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/shared_block.h"
#include "platform/dump.h"
#include "tests/testkit.h"

namespace {

using lesson::SharedBlock;

constexpr unsigned char kBlock = 178;
const std::string kDigits = "123456789012345678901234567890123456789";  // 39 characters
// Colour codes 229, 230, 231 (entries 1 to 3), 232 (entry 4, black) and two
// past the end of the table.
const std::string k229 = "\xE5", k230 = "\xE6", k231 = "\xE7", k232 = "\xE8", k239 = "\xEF", k255 = "\xFF";

std::string pad(std::string s, size_t n, char c = ' ') {
  s.resize(n, c);
  return s;
}

// Two records of another frame, then the 24 records of this one.
std::vector<std::string> sample_lesson(const std::vector<std::string>& bottom) {
  std::vector<std::string> r = {"JUNK1", "JUNK2"};
  r.push_back("xIntroduction");                   // f: left title
  r.push_back(">Right title " + kDigits);         // f+1: right title, cut after character 22
  r.push_back("# Left heading");                  // f+2
  r.push_back(pad("#Right heading", 21) + k230);  // f+3: ends by switching to 14
  r.push_back("#" + kDigits);                     // f+4: left body row 9, cut after 34
  r.push_back("# " + k229 + "aa" + k230 + "bb" + k231 + "cc" + k230 + "dd ee&1");  // f+5: row 10, colour codes
  // f+6: row 11, codes past the table and black
  r.push_back("#" + k230 + "ab" + k239 + "cd" + k230 + "ef" + k255 + "gh" + k232 + "ij");
  r.push_back("#L12");
  r.push_back(">L13 (the first character is never shown)");
  r.push_back(pad("#L14", 33) + k229);         // f+9: ends in text_colour
  r.push_back("# right body after a colour");  // f+10: row 9, starts with a space
  r.push_back("#" + kDigits);                  // f+11: row 10, cut after 34
  for (int n = 11; n <= 16; ++n) r.push_back("#R" + std::to_string(n));
  for (const auto& b : bottom) r.push_back(b);
  return r;
}

const std::vector<std::string> kBottomMixed = {
    ">B20 left", "#B20 right", ">B21 left", ">B22 left", "#B22 first, longer text", "#B22 second"};

struct SplitBench : testkit::Bench {
  explicit SplitBench(const std::vector<std::string>& lesson, const std::string& keys = "")
      : Bench(lesson, keys), b(machine.block) {
    b.frame_first = 3;
    b.frame_last = 3;  // never consulted: all 24 records are read
    b.default_pause = 1;
    b.slot(1) = "Pat";
  }
  SharedBlock b;
};

bool frame_cell(int r, int c) {
  if (r < 3 || r > 18 || c > 79) return false;
  return c == 1 || c == 40 || c == 79 || r == 3 || r == 7 || r == 18;
}

TEST(Splitframe, DrawsTheFrameAndEveryTextInItsPlace) {
  SplitBench t(sample_lesson(kBottomMixed));
  t.machine.screen.set_colours(7, 1);  // what the previous frame left
  ASSERT_EQ(t.run(lesson::run_splitframe), "driver");

  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool is_block = static_cast<unsigned char>(t.text_at(r, c, 1)[0]) == kBlock;
      ASSERT_EQ(is_block, frame_cell(r, c)) << "row " << r << " col " << c;
      if (is_block) {
        ASSERT_EQ(t.fg_at(r, c), 4) << "row " << r << " col " << c;
      }
      ASSERT_EQ(t.bg_at(r, c), 1) << "the background is the previous frame's";
    }
  }

  struct Spot {
    int row, col;
    std::string text;
  };
  const Spot spots[] = {
      {1, 1, "   Introduction "},
      {1, 42, " Right title 123456789 "},  // characters 2 to 22 only
      {5, 10, " Left heading"},
      {5, 50, "Right heading"},
      {9, 4, kDigits.substr(0, 33) + "   "},
      {12, 4, "L12 "},
      {13, 4, "L13 (the first"},
      {14, 4, "L14"},
      {9, 43, " right body after a colour"},
      {10, 43, kDigits.substr(0, 33) + "   "},
      {11, 43, "R11"},
      {16, 43, "R16"},
      {19, 1, std::string(80, ' ')},
      {20, 4, "B20 left"},
      {20, 43, "B20 right"},
      {21, 4, "B21 left"},
      {22, 4, "B22 left"},
      {22, 43, "B22 second" + std::string(28, ' ')},  // the second wrote over the first
      {23, 1, std::string(80, ' ')},
  };
  for (const Spot& s : spots) {
    EXPECT_EQ(t.text_at(s.row, s.col, static_cast<int>(s.text.size())), s.text) << "row " << s.row << " col " << s.col;
  }
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r).find("JUNK"), std::string::npos);

  // The first text starts in foreground 3, set after the frame.
  EXPECT_EQ(t.fg_at(1, 4), 3);
  EXPECT_EQ(t.fg_at(1, 16), 15);
  // The foreground runs on: the right heading ended on code 230, so the left
  // body's first text is yellow; a text that starts with a space starts in 15.
  EXPECT_EQ(t.fg_at(9, 4), 14);
  EXPECT_EQ(t.fg_at(9, 36), 14);
  EXPECT_EQ(t.fg_at(9, 44), 15);

  EXPECT_EQ(t.b.pause_code, 1.0f);
  EXPECT_EQ(t.b.prompt_pos, "2579");
  EXPECT_FALSE(t.machine.screen.cursor().visible);
}

TEST(Splitframe, ColourCodesFollowTheColourTable) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    SplitBench t(sample_lesson(kBottomMixed));
    t.b.mono_flag = mono ? -1.0f : 0.0f;
    ASSERT_EQ(t.run(lesson::run_splitframe), "driver");
    const int tc = mono ? 7 : 3;
    // Row 10: "# ^aa^bb^cc^dd ee&1" with ^ = 229, 230, 231, 230.
    EXPECT_EQ(t.text_at(10, 4, 18), "  aa bb cc dd ee&1");
    // Row 11: 230, then 239 and 255 (past the table: a plain space), 232 (black).
    EXPECT_EQ(t.text_at(11, 4, 15), " ab cd ef gh ij");
    struct Cell {
      int row, col, fg;
    };
    // clang-format off
    const Cell cells[] = {
        {10, 4, 15}, {10, 6, tc}, {10, 7, tc}, {10, 9, 14}, {10, 10, 14}, {10, 12, 15}, {10, 13, 15},
        {10, 15, 14}, {10, 16, 14}, {10, 17, 15}, {10, 18, 15}, {10, 20, 15}, {10, 21, 15},
        {11, 5, 14}, {11, 6, 14}, {11, 8, 15}, {11, 9, 15}, {11, 11, 14}, {11, 14, 15}, {11, 15, 15},
        {11, 17, 0}, {11, 18, 0},
    };
    // clang-format on
    for (const Cell& c : cells) EXPECT_EQ(t.fg_at(c.row, c.col), c.fg) << "row " << c.row << " col " << c.col;
  }
}

TEST(Splitframe, BottomAreaRowsFollowTheMarkers) {
  struct Spot {
    int row, col;
    std::string text;
    int fg = -1;  // -1: not checked
  };
  struct Case {
    const char* what;
    std::vector<std::string> bottom;
    std::vector<Spot> spots;
  };
  const std::string full = "#ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm";  // 40 characters
  const Case cases[] = {
      {"no marker: all six on row 19 at column 43, each over the last",
       {"#one", "#two", "#three", "#four", "#five", "#last"},
       {{19, 43, "last" + std::string(34, ' ')}, {20, 1, std::string(80, ' ')}}},
      {"a right-hand text stops at column 80; its last character still sets the colour",
       {full.substr(0, 39) + k230, ">Next", full, ">After", "#", "#"},
       {{19, 43, full.substr(1, 38)},
        {20, 1, "   Next "},
        {20, 4, "N", 14},
        {20, 43, full.substr(1, 38)},
        {21, 1, "   After"}}},
      {"six markers: rows 20 to 25",
       {">r20", ">r21", ">r22", ">r23", ">r24", ">r25"},
       {{20, 4, "r20"}, {25, 4, "r25"}, {19, 1, std::string(80, ' ')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitBench t(sample_lesson(c.bottom));
    ASSERT_EQ(t.run(lesson::run_splitframe), "driver");
    for (const Spot& s : c.spots) {
      EXPECT_EQ(t.text_at(s.row, s.col, static_cast<int>(s.text.size())), s.text) << "row " << s.row;
      if (s.fg >= 0) {
        EXPECT_EQ(t.fg_at(s.row, s.col), s.fg) << "row " << s.row << " col " << s.col;
      }
    }
  }
}

TEST(Splitframe, QuitAtThePendingPauseDrawsNothing) {
  SplitBench t(sample_lesson(kBottomMixed), "xQ");
  t.b.pause_code = 3;
  t.b.prompt_pos = "2579";
  t.machine.screen.put_text("OLD FRAME");
  ASSERT_EQ(t.run(lesson::run_splitframe), "driver");
  EXPECT_EQ(t.text_at(1, 1, 9), "OLD FRAME");
  EXPECT_NE(static_cast<unsigned char>(t.text_at(3, 1, 1)[0]), kBlock);
  EXPECT_EQ(t.b.pause_code, 0.0f);
  EXPECT_EQ(t.b.quit_flag, -1.0f);
}

TEST(Splitframe, TakesTheEightyColumnTextScreenFromAnyScreen) {
  struct Case {
    const char* what;
    void (*prepare)(vpc::Screen&);
  };
  const Case cases[] = {
      {"40 columns", [](vpc::Screen& s) { s.set_text_mode(40); }},
      {"graphics", [](vpc::Screen& s) { s.set_graphics_mode(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitBench t(sample_lesson(kBottomMixed));
    // splitframe loads no clear-window routine: it runs without the file.
    std::filesystem::remove(t.dir.path() / "CLRWND2.BIN");
    c.prepare(t.machine.screen);
    ASSERT_EQ(t.run(lesson::run_splitframe), "driver");
    EXPECT_EQ(t.machine.screen.mode(), vpc::Mode::text);
    EXPECT_EQ(t.machine.screen.width(), 80);
    EXPECT_EQ(static_cast<unsigned char>(t.text_at(3, 79, 1)[0]), kBlock);
    EXPECT_EQ(t.text_at(22, 43, 10), "B22 second");
  }
}

TEST(Splitframe, ScreenMatchesGoldenDump) {
  SplitBench t(sample_lesson(kBottomMixed));
  ASSERT_EQ(t.run(lesson::run_splitframe), "driver");
  const std::string dump = vpc::dump_screen(t.machine.screen);
  EXPECT_TRUE(testkit::matches_golden(
      dump, std::filesystem::path(__FILE__).parent_path() / "testdata" / "splitframe_sample.dump"));
}

}  // namespace
