// tabledemo: the table's cells, arrows and colours in both layouts, the frame
// text below it, the two text blocks of layout 2 and the waits for Space.
#include "tabledemo/tabledemo.h"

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

// Its 23 characters decide the prompt's place: the text ends in column 78, so it starts in column
// 56.
const std::string kStatus = "Press SPACE to continue";
// A second copy of the program's heading, which sits in an unnamed namespace there; a change has
// to be made in both. The gaps put BENEFITS in column 32 and FEATURES in column 62 when the
// heading starts in column 7, right above their cells.
const std::string kHeading = "OBJECTIVES               BENEFITS                      FEATURES";

// Runs the program on a prepared block and keeps what the checks need: the final screen in the
// machine, and a copy of the screen at each wait, since the second drawing overwrites the first.
struct TableBench : testkit::Bench {
  // frame_last defaults to 40, past the end of the short lessons used for layout 2, so there the
  // end markers stop a block and not this bound.
  TableBench(const std::vector<std::string>& lesson, const std::string& keys, const std::string& layout,
             float frame_last = 40)
      : Bench(lesson, keys), b(machine.block) {
    b.layout = layout;
    b.frame_first = 1;
    b.frame_last = frame_last;
    b.default_pause = 1;
    // Deliberately different from the "2579" that a normal ending leaves, so a check can tell
    // whether the program got as far as its finish.
    b.prompt_pos = "2401";
    b.status_index = 3;
    b.status(3) = kStatus;
    // The text for "&2" in a lesson: layout 2 turns "Dear &2" into "Dear Pat", while layout 1
    // shows "&2" as it is stored.
    b.slot(2) = "Pat";
  }
  SharedBlock b;

  // The screen as it stood at each wait for a key.
  std::vector<vpc::Screen> at_waits;
  std::string run_watching() {
    // The hook has to be in place before run starts. It stores the screen by value, because the
    // program goes on drawing on the same one after the key.
    front.on_wait = [this](const vpc::Screen& s) { at_waits.push_back(s); };
    return run(lesson::run_tabledemo);
  }

  // What the previous program left: dots everywhere, 5 on 1.
  void fill_old_screen() {
    machine.screen.set_colours(5, 1);
    for (int r = 1; r <= 25; ++r) {
      machine.screen.move_cursor(r, 1);
      // Row 25 gets 79 dots, which leaves the bottom right cell unwritten; filling that last cell
      // could scroll the page and spoil the old picture.
      machine.screen.put_text(std::string(r == 25 ? 79 : 80, '.'));
    }
  }
};

// Row and column count from 1 as on the screen, hence the c - 1. It reads the page on view, so
// text that went to a hidden page is not found.
std::string text_of(const vpc::Screen& s, int r, int c, int n) {
  return s.row_text(s.visible_page(), r).substr(static_cast<size_t>(c - 1), static_cast<size_t>(n));
}
// The low four bits of an attribute are the foreground; the background is above them, which is why
// other checks shift by 4.
int fg_of(const vpc::Screen& s, int r, int c) { return s.cell(s.visible_page(), r, c).attr & 15; }

// One line of a table cell and its expected colour. Colour matters most for lines made of blanks,
// where the characters alone could not show that anything was written.
struct CellSpot {
  int row, col;
  std::string text;
  int fg;
  // The cell after the text is in another colour, so the text is exactly as
  // long as it should be; not where the cleared screen has the same colour.
  bool bounded = true;
};

// Each text stands at its place in its colour.
void expect_cells(const vpc::Screen& s, const std::vector<CellSpot>& cells) {
  for (const CellSpot& c : cells) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " col " + std::to_string(c.col) + " \"" + c.text + "\"");
    const int n = static_cast<int>(c.text.size());
    EXPECT_EQ(text_of(s, c.row, c.col, n), c.text);
    // Trailing spaces are checked too: they belong to the text and have to carry its colour.
    for (int i = 0; i < n; ++i) EXPECT_EQ(fg_of(s, c.row, c.col + i), c.fg) << "column " << c.col + i;
    // A text that reaches column 80 has no cell after it. "advanced technology" has 19 characters
    // from column 62, so col + n is 81 and the comparison is skipped.
    if (c.bounded && c.col + n <= 80) {
      EXPECT_NE(fg_of(s, c.row, c.col + n), c.fg) << "column " << c.col + n;
    }
  }
}

// Places are plain numbers, not taken from the program's constants, so a shifted origin shows up.
// With the origin at row 3, column 7, benefits stand at 7 + 25 = 32 and features at 7 + 55 = 62.
// Only the objective differs between the two drawings.
std::vector<CellSpot> placeholder_cells(const std::string& objective) {
  return {{3, 7, objective, 2},       {4, 7, std::string(11, ' '), 2},
          {3, 32, "Benefit 1  ", 12}, {4, 32, std::string(11, ' '), 12},
          {3, 62, "Feature 1a ", 12}, {4, 62, std::string(11, ' '), 12},
          {6, 62, "Feature 1b ", 12}, {7, 62, std::string(10, ' '), 12},
          {9, 32, "Benefit 2 ", 12},  {10, 32, std::string(10, ' '), 12},
          {9, 62, "Feature 2a", 12},  {10, 62, std::string(10, ' '), 12},
          {12, 62, "Feature 2b", 12}, {13, 62, std::string(10, ' '), 12}};
}

// The lengths of the two benefit lines on rows 3 and 9 also fix where arrows 2 and 6 begin, so a
// new text here needs new arguments to arrows().
std::vector<CellSpot> worked_example_cells() {
  return {{3, 7, "Simplify   ", 2},
          {4, 7, "operations ", 2},
          {3, 32, "ease of installation,", 12},
          {4, 32, "use and repair      ", 12},
          {3, 62, "portable   ", 12},
          {4, 62, std::string(11, ' '), 12},
          {6, 62, "modular    ", 12},
          {7, 62, "parts     ", 12},
          {9, 32, "few breakdowns", 12},
          {10, 32, std::string(10, ' '), 12},
          {9, 62, "few moving", 12},
          {10, 62, "parts     ", 12},
          {12, 62, "advanced technology", 12},
          {13, 62, "of design ", 12}};
}

// An arrow by the cells it covers: the shaft from (row, col) to (end_row,
// end_col), then the head. No shaft when the head is all there is.
struct ArrowSpot {
  // The name only labels a failure; the numbers follow the drawing order.
  const char* name;
  bool has_shaft;
  // Give the smaller row and column first, even for arrows that point left or up: the checking
  // loops count upwards, and a reversed range would check nothing.
  int row, col, end_row, end_col;
  int head_row, head_col;
  char head;
};

// The arguments are the last columns of the two benefit texts. Arrows 2 and 6 start one column
// later and their heads stay in column 61, because the program draws 30 minus the text length: for
// 11 characters, 18 shaft cells in columns 43 to 60, then the head. Arrow 1 is fixed at column 19,
// which holds only for an objective of 11 characters.
std::vector<ArrowSpot> arrows(int benefit1_end, int benefit2_end) {
  return {
      {"1", true, 3, 19, 3, 30, 3, 31, 26},    {"2", true, 3, benefit1_end + 1, 3, 60, 3, 61, 26},
      {"3", false, 0, 0, 0, 0, 5, 67, 25},     {"4", true, 6, 38, 6, 61, 6, 37, 27},
      {"5", true, 7, 37, 7, 37, 8, 37, 25},    {"6", true, 9, benefit2_end + 1, 9, 60, 9, 61, 26},
      {"7", false, 0, 0, 0, 0, 11, 67, 25},    {"8", false, 0, 0, 0, 0, 14, 67, 25},
      {"9", true, 15, 13, 15, 67, 15, 12, 27}, {"10", true, 6, 12, 14, 12, 5, 12, 24},
  };
}

void expect_arrows(const vpc::Screen& s, const std::vector<ArrowSpot>& list) {
  for (const ArrowSpot& a : list) {
    SCOPED_TRACE(std::string("arrow ") + a.name);
    EXPECT_EQ(text_of(s, a.head_row, a.head_col, 1), std::string(1, a.head));
    EXPECT_EQ(fg_of(s, a.head_row, a.head_col), 15);
    // The zeros given for a bare head are no screen position and must not reach the loops.
    if (!a.has_shaft) continue;
    // Heads 26 and 27 point right and left, so their shaft is "-"; 24 and 25 point up and down and
    // take "|".
    const char shaft = a.head == 26 || a.head == 27 ? '-' : '|';
    for (int r = a.row; r <= a.end_row; ++r) {
      for (int c = a.col; c <= a.end_col; ++c) {
        EXPECT_EQ(text_of(s, r, c, 1), std::string(1, shaft)) << "row " << r << " col " << c;
        EXPECT_EQ(fg_of(s, r, c), 15) << "row " << r << " col " << c;
      }
    }
  }
}

// The whole row for an 11-character objective: 6 + 11 + 1 + 12 + 1 is 31 columns, the benefit and
// its arrow bring it to 61, and the feature with 8 blanks fills 80. The "\x1A" stays a literal of
// its own because the B and F that follow are hex digits and would be read into the escape.
std::string row3_with(const std::string& objective) {
  return std::string(6, ' ') + objective + " " + std::string(12, '-') + "\x1A" + "Benefit 1  " + std::string(18, '-') +
         "\x1A" + "Feature 1a " + std::string(8, ' ');
}

TEST(Tabledemo, LayoutOneDrawsThePlaceholderTableTwice) {
  struct Case {
    bool mono;
    int text_colour;
  };
  for (const Case c : {Case{false, 3}, Case{true, 7}}) {
    SCOPED_TRACE(c.mono ? "mono" : "colour");
    TableBench t({"Frame text one", "Frame text two"}, " ", "1", 2);
    t.b.mono_flag = c.mono ? -1.0f : 0.0f;
    // Dots left on the screen would betray a layout 1 that did not clear it.
    t.fill_old_screen();
    ASSERT_EQ(t.run_watching(), "driver");
    ASSERT_EQ(t.at_waits.size(), 1u);
    const vpc::Screen& first = t.at_waits[0];
    const vpc::Screen& last = t.machine.screen;

    // A fresh screen: 80 columns, background 0, the old dots gone.
    EXPECT_EQ(text_of(first, 2, 1, 80), std::string(80, ' '));
    EXPECT_EQ(t.bg_at(2, 1), 0);
    EXPECT_EQ(last.border(), 0);

    for (const vpc::Screen* s : {&first, &last}) {
      // Heading and records have the colour of the cleared cells after them, so the bound check is
      // off; 26 blanks after a 14-character record show instead that nothing follows up to column
      // 60.
      expect_cells(*s, {{1, 7, kHeading, c.text_colour, false},
                        {17, 21, std::string("Frame text one") + std::string(26, ' '), c.text_colour, false},
                        {18, 21, std::string("Frame text two") + std::string(26, ' '), c.text_colour, false}});
      // Benefit texts of 11 and 10 characters from column 32 end in columns 42 and 41.
      expect_arrows(*s, arrows(42, 41));
    }
    expect_cells(first, placeholder_cells("Objective 1"));
    expect_cells(last, placeholder_cells("Objective 2"));
    EXPECT_EQ(text_of(first, 3, 1, 80), row3_with("Objective 1"));
    EXPECT_EQ(text_of(last, 3, 1, 80), row3_with("Objective 2"));

    // The status text ends in column 78 in 15, and is gone after the Space.
    EXPECT_EQ(text_of(first, 25, 1, 80), std::string(79 - kStatus.size() - 1, ' ') + kStatus + "  ");
    EXPECT_EQ(fg_of(first, 25, 56), 15);
    EXPECT_EQ(t.text_at(25, 1, 80), std::string(80, ' '));

    EXPECT_EQ(t.b.pause_code, 1.0f);
    EXPECT_EQ(t.b.prompt_pos, "2579");
    EXPECT_EQ(last.foreground(), 15);
    EXPECT_FALSE(last.cursor().visible);
  }
}

TEST(Tabledemo, LayoutOneDrawsOnPageZeroWhereverOutputWentBefore) {
  // The same 80-column screen with output going to the hidden page 2: only
  // the page selection brings it back to the page on view.
  TableBench t({"Frame text"}, " ", "1", 1);
  t.machine.screen.set_pages(2, 0);
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.machine.screen.active_page(), 0);
  EXPECT_EQ(t.text_at(3, 7, 11), "Objective 2");
  EXPECT_EQ(t.text_at(17, 21, 10), "Frame text");
}

TEST(Tabledemo, SecondDrawingChangesOnlyTheObjective) {
  TableBench t({"Frame text"}, " ", "1", 1);
  ASSERT_EQ(t.run_watching(), "driver");
  ASSERT_EQ(t.at_waits.size(), 1u);
  const vpc::Screen& before = t.at_waits[0];
  const vpc::Screen& after = t.machine.screen;
  // Row 25 is left out, since the prompt is there at the wait and gone afterwards.
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const vpc::Cell& x = before.cell(0, r, c);
      const vpc::Cell& y = after.cell(0, r, c);
      // "Objective 1" starts in column 7, so its eleventh character, the digit, is in column 17.
      if (r == 3 && c == 17) {
        EXPECT_EQ(x.ch, '1');
        EXPECT_EQ(y.ch, '2');
        continue;
      }
      ASSERT_EQ(x.ch, y.ch) << "row " << r << " col " << c;
      // A blank shows its background only; everything else keeps its colours.
      if (x.ch != ' ') {
        ASSERT_EQ(x.attr, y.attr) << "row " << r << " col " << c;
      }
      ASSERT_EQ(x.attr >> 4, y.attr >> 4) << "row " << r << " col " << c;
    }
  }
}

TEST(Tabledemo, LayoutOneShowsRecordsAsStoredFromRow17) {
  struct Case {
    const char* what;
    float first, last;
    std::vector<std::string> rows;  // row 17 on, 40 characters each
  };
  std::vector<std::string> twelve;
  for (int n = 1; n <= 12; ++n) twelve.push_back("Record " + std::to_string(n));
  const std::string blank(40, ' ');
  // Pads to the 40 columns that are read; a longer text would make the unsigned subtraction wrap.
  auto rec = [](const std::string& s) { return s + std::string(40 - s.size(), ' '); };
  const Case cases[] = {
      {"one record, an end marker shown like any other", 3, 3, {rec(">marker &2 kept"), blank}},
      {"no end marker is looked for", 2, 4, {rec("Record 2"), rec(">marker &2 kept"), rec("Record 4"), blank}},
      {"frame_last before frame_first shows nothing", 4, 3, {blank}},
      // Rows 17 to 25 hold nine records; the others would fall below the screen.
      {"more records than rows are cut at row 25",
       1,
       12,
       {rec("Record 1"), rec("Record 2"), rec(">marker &2 kept"), rec("Record 4"), rec("Record 5"), rec("Record 6"),
        rec("Record 7"), rec("Record 8"), rec("Record 9")}},
  };
  std::vector<std::string> lesson = twelve;
  // Index 2 is record 3, as records count from 1.
  lesson[2] = ">marker &2 kept";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableBench t(lesson, " ", "1", c.last);
    t.b.frame_first = c.first;
    // The usual prompt would start in column 56 and overlap the last five of the columns 21 to 60
    // read below.
    t.b.status(3) = "";  // row 25 shows only the frame text
    ASSERT_EQ(t.run_watching(), "driver");
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(t.text_at(17 + static_cast<int>(i), 21, 40), c.rows[i]) << "row " << 17 + i;
      EXPECT_EQ(t.text_at(17 + static_cast<int>(i), 1, 20), std::string(20, ' '));
    }
  }
}

TEST(Tabledemo, OtherLayoutsDrawNothingButStillReturn) {
  for (const char* layout : {"", "3", "0", "2.6", "x"}) {
    SCOPED_TRACE(std::string("layout \"") + layout + "\"");
    // No keys are supplied, because a layout that draws nothing must not wait for one.
    TableBench t({"Frame text", ">"}, "", layout);
    t.fill_old_screen();
    const std::string before = vpc::dump_screen(t.machine.screen);
    ASSERT_EQ(t.run_watching(), "driver");
    EXPECT_TRUE(t.at_waits.empty());
    // The program ends with foreground 15 even here, while the old screen was left at 5. Putting 5
    // back lets the comparison show drawing changes alone.
    t.machine.screen.set_colours(5);
    EXPECT_EQ(vpc::dump_screen(t.machine.screen), before);
    EXPECT_EQ(t.b.pause_code, 1.0f);
    EXPECT_EQ(t.b.prompt_pos, "2579");
  }
  // 1.4 rounds to 1: a numeric value, not a text compare.
  TableBench t({"Frame text"}, " ", "1.4", 1);
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.text_at(3, 7, 11), "Objective 2");
}

TEST(Tabledemo, QuitAtThePendingPauseDrawsNothing) {
  TableBench t({"Frame text"}, "Q", "1", 1);
  t.b.pause_code = 3;
  t.fill_old_screen();
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.text_at(3, 1, 80), std::string(80, '.'));
  EXPECT_EQ(t.b.quit_flag, -1.0f);
  EXPECT_EQ(t.b.pause_code, 0.0f);
  // Still the bench's value: the quit check leaves before the finish that would set "2579".
  EXPECT_EQ(t.b.prompt_pos, "2401");
}

TEST(Tabledemo, OnlySpaceEndsTheWaitAndKeysTypedAheadAreDropped) {
  // Space ends the pending pause; the two Spaces typed while the table is
  // drawn are discarded; x, F1 (0 and 59), Q and Enter are ignored.
  TableBench t({"Frame text"}, " {ahead}  {/ahead}x{F1}Q{Enter} ", "1", 1);
  t.b.pause_code = 1;
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.front.remaining(), 0u);
  // One wait for the pending pause, then five at the table for x, F1, Q, Enter and Space; F1 gives
  // two codes but is one key.
  ASSERT_EQ(t.at_waits.size(), 6u);
  // Starts at 1 because the table is not yet drawn at the pending pause.
  for (size_t i = 1; i < t.at_waits.size(); ++i) EXPECT_EQ(text_of(t.at_waits[i], 3, 7, 11), "Objective 1") << i;
  EXPECT_EQ(t.text_at(3, 7, 11), "Objective 2");
}

// Block 1: a line that the reflow cuts at its last space before column 60,
// then an indented paragraph; block 2: two lines.
std::vector<std::string> layout2_lesson() {
  // clang-format off
  return {
      "Dear &2, this lesson shows how one", " objective leads to the benefits, and",  // 1-2
      "  Second paragraph", "",                                                       // 3-4
      ">",                                                                            // 5
      "Block two, line one", "",                                                      // 6-7
      "Block two, line two", "",                                                      // 8-9
      ">",                                                                            // 10
  };
  // clang-format on
}

TEST(Tabledemo, LayoutTwoDrawsOverTheOldScreen) {
  TableBench t(layout2_lesson(), " ", "2");
  t.fill_old_screen();
  ASSERT_EQ(t.run_watching(), "driver");
  ASSERT_EQ(t.at_waits.size(), 1u);
  const vpc::Screen& mid = t.at_waits[0];
  const vpc::Screen& last = t.machine.screen;

  // The first block from row 16, column 11, substituted and reflowed to 60.
  const std::string line1 = "Dear Pat, this lesson shows how one objective leads to the";
  // The joined line is cut after "the", at 58 characters, because "benefits," would pass column 60
  // of the text; the rest keeps its leading space on the next row.
  EXPECT_EQ(text_of(mid, 16, 1, 80), std::string(10, ' ') + line1 + std::string(12, ' '));
  EXPECT_EQ(text_of(mid, 17, 1, 80), std::string(10, ' ') + " benefits, and" + std::string(56, ' '));
  EXPECT_EQ(text_of(mid, 18, 11, 20), "  Second paragraph  ");
  EXPECT_EQ(fg_of(mid, 16, 11), 3);
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(text_of(mid, r, 1, 80), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(text_of(mid, 25, 1, 80), std::string(79 - kStatus.size() - 1, ' ') + kStatus + "  ");

  // The worked example over the old screen, in the old background.
  for (const vpc::Screen* s : {&mid, &last}) {
    // The bound check works here: the heading ends in column 69 and an old dot in colour 5
    // follows.
    expect_cells(*s, {{1, 7, kHeading, 3}});
    expect_cells(*s, worked_example_cells());
    // "ease of installation," has 21 characters and "few breakdowns" 14, so from column 32 they
    // end in columns 52 and 45.
    expect_arrows(*s, arrows(52, 45));
  }
  EXPECT_EQ(t.bg_at(3, 7), 1) << "the table is written in the background the old frame left";
  EXPECT_EQ(t.bg_at(5, 1), 0) << "rows 4 to 15 are cleared";
  // The blanking of row 3 starts after the objective in column 18 and runs for 79 - 11 - 7 = 61
  // columns, to column 78; that is why the dots in 79 and 80 survive.
  EXPECT_EQ(t.text_at(3, 73, 6), std::string(6, ' '));
  EXPECT_EQ(t.text_at(5, 1, 11), std::string(11, ' '));

  // Row 1 outside the heading, row 2 and the ends of row 3 stay as they were.
  EXPECT_EQ(t.text_at(1, 1, 6), "......");
  EXPECT_EQ(t.text_at(1, 70, 11), "...........");
  EXPECT_EQ(t.text_at(2, 1, 80), std::string(80, '.'));
  EXPECT_EQ(t.text_at(3, 1, 6), "......");
  EXPECT_EQ(t.text_at(3, 79, 2), "..");
  EXPECT_EQ(t.fg_at(2, 1), 5);

  // After the Space: the second block from row 19; rows 16 to 18 stay.
  EXPECT_EQ(t.text_at(16, 11, 58), line1);
  EXPECT_EQ(t.text_at(18, 11, 18), "  Second paragraph");
  EXPECT_EQ(t.text_at(19, 11, 20), "Block two, line one ");
  EXPECT_EQ(t.text_at(20, 11, 20), "Block two, line two ");
  EXPECT_EQ(t.fg_at(19, 11), 3);
  for (int r = 21; r <= 25; ++r) EXPECT_EQ(t.text_at(r, 1, 80), std::string(80, ' ')) << "row " << r;

  EXPECT_EQ(t.b.pause_code, 1.0f);
  EXPECT_EQ(t.b.prompt_pos, "2579");
  EXPECT_EQ(last.foreground(), 15);
  // Clearing windows to background 0 does not change the current background, and layout 2 sets
  // none.
  EXPECT_EQ(last.background(), 1);
}

TEST(Tabledemo, LayoutTwoBlockBoundaries) {
  struct Case {
    const char* what;
    std::vector<std::string> lesson;
    float frame_last;
    std::vector<std::string> rows16_to_25;  // from column 11, 20 characters
  };
  const std::string none(20, ' ');
  std::vector<std::string> long_blocks;
  // Two records make one line, so the empty second record keeps each text on a line of its own.
  for (int n = 1; n <= 12; ++n) long_blocks.insert(long_blocks.end(), {"First " + std::to_string(n), ""});
  long_blocks.push_back(">");
  for (int n = 1; n <= 9; ++n) long_blocks.insert(long_blocks.end(), {"Second " + std::to_string(n), ""});
  long_blocks.push_back(">");
  auto pad = [](const std::string& s) { return s + std::string(20 - s.size(), ' '); };
  const Case cases[] = {
      {"an end marker first: the first block is empty, the second starts after it",
       {">", "Second block", "", ">"},
       40,
       {none, none, none, pad("Second block"), none, none, none, none, none, none}},
      {"a first block that ends at the bound leaves the second empty",
       {"A", "B", "C", "D", "E", "F"},
       3,
       {pad("AB"), none, none, none, none, none, none, none, none, none}},
      {"blocks longer than their rows are cut at row 25",
       long_blocks,
       80,
       {pad("First 1"), pad("First 2"), pad("First 3"), pad("Second 1"), pad("Second 2"), pad("Second 3"),
        pad("Second 4"), pad("Second 5"), pad("Second 6"), pad("Second 7")}},
  };
  // The second block always starts at row 19 and clears from there down. In the long case the
  // first block had filled rows 16 to 25, and only its first three lines remain.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableBench t(c.lesson, " ", "2", c.frame_last);
    t.fill_old_screen();
    ASSERT_EQ(t.run_watching(), "driver");
    for (int r = 16; r <= 25; ++r) {
      EXPECT_EQ(t.text_at(r, 11, 20), c.rows16_to_25[static_cast<size_t>(r - 16)]) << "row " << r;
      EXPECT_EQ(t.text_at(r, 1, 10), std::string(10, ' ')) << "row " << r << " is cleared";
    }
  }
}

TEST(Tabledemo, ScreensMatchGoldenDumps) {
  struct Case {
    const char* name;
    const char* layout;
  };
  for (const Case c : {Case{"layout1", "1"}, Case{"layout2", "2"}}) {
    SCOPED_TRACE(c.name);
    // Layout 1 ignores end markers, so 4 limits it to records 1 to 4 on rows 17 to 20; layout 2
    // needs the bound past its second marker.
    TableBench t(layout2_lesson(), " ", c.layout, c.layout[0] == '1' ? 4 : 40);
    // Layout 1 makes its own fresh screen; only layout 2 lets the old one show through in its
    // dump.
    if (c.layout[0] == '2') t.fill_old_screen();
    ASSERT_EQ(t.run(lesson::run_tabledemo), "driver");
    const std::string dump = vpc::dump_screen(t.machine.screen);
    EXPECT_TRUE(testkit::matches_golden(dump, std::filesystem::path(__FILE__).parent_path() / "testdata" /
                                                  (std::string("tabledemo_") + c.name + ".dump")));
  }
}

}  // namespace
