// The worksheet frame: the order of its records, the table, the text blocks,
// the status wait and the return.
#include "sheetedit/worksheet.h"

#include <gtest/gtest.h>

#include "common/shared_block.h"
#include "sheetedit/sheetedit.h"
#include "tests/testkit.h"

namespace lesson {
namespace {

using Pair = std::pair<std::string, std::string>;

// A worksheet frame as lesson records, after some records of other frames.
struct Frame {
  // Records count from 1, so these four put the frame's own first record at 5, the number first()
  // returns.
  std::vector<std::string> recs = {"OTHER FRAME", "OTHER FRAME", "OTHER FRAME", "OTHER FRAME"};
  long first() const { return 5; }
  // Each line takes two records and the end mark one more: a block of one line is three records,
  // an empty block just the mark.
  void block(const std::vector<Pair>& lines) {
    for (const auto& [a, b] : lines) recs.insert(recs.end(), {a, b});
    recs.push_back(">END");
  }
  void table(const std::vector<std::string>& cells) { recs.insert(recs.end(), cells.begin(), cells.end()); }
};

// Table records: blanks among the first 22 characters; the last one runs to 40.
std::vector<std::string> table_records() {
  std::vector<std::string> t;
  for (int i = 1; i <= 24; ++i) t.push_back("cell " + std::to_string(i) + " text");
  // The bar is the 22nd character, so it is the last one that may show in the cell.
  t[23] = "twenty-two characters|CUT OFF AFTER THE 22ND";
  return t;
}

// Block A is records 5-8 with its end at 9, the table 10-33, the record passed over 34; B, C, D
// and E then take three records each, up to 46.
Frame full_frame() {
  Frame f;
  f.block({{"Introduction to the", " worksheet."}, {std::string(40, 'A'), std::string(40, 'a')}});
  f.table(table_records());
  f.recs.push_back("PASSED OVER");
  f.block({{"First", " instructions."}});
  f.block({{"Comment on", " your entries."}});
  f.block({{"Second", " instructions."}});
  f.block({{"Closing", " text."}});
  return f;
}

// With no lines in block A the table starts at record 6 instead of 10, so a table position that
// did not follow A's end record would show up here.
Frame empty_blocks_frame() {
  Frame f;
  f.block({});
  f.table(table_records());
  f.recs.push_back("PASSED OVER");
  for (int i = 0; i < 4; ++i) f.block({});
  return f;
}

const char* kStatus = "Press SPACE to continue";

// Sets up the shared block, the help file and the key script for one run, and keeps a copy of the
// screen at each wait so that passing states can be checked after the run. The wait callback holds
// this, so a bench must stay where it was built.
struct SheetBench {
  SheetBench(const Frame& f, const std::string& keys) : bench(f.recs, keys), block(bench.machine.block) {
    block.frame_first = static_cast<float>(f.first());
    block.frame_last = static_cast<float>(f.recs.size());
    block.default_pause = 1;
    block.status(2) = kStatus;
    block.status_index = 2;
    block.sheet_frame_fg = 14;
    block.sheet_colour_c = 2;
    block.sheet_colour_b = 5;
    // The help text begins at record 4, so three records stand before it; the next two join into
    // one line and the last ends the text.
    bench.dir.write("HELP.DAT", testkit::records({"", "", "", "Say what the reader", " gains.", ">"}));
    bench.front.on_wait = [this](const vpc::Screen& s) { views.push_back(s); };
  }
  std::string run() { return bench.run(run_sheetedit); }
  // Columns count from 1 as on the screen, hence the step back by one for substr. Page 0 only, so
  // the help page is not seen through it.
  static std::string text(const vpc::Screen& s, int row, int col, int n) {
    return s.row_text(0, row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  }
  // Declared before block, which is built from bench.machine.
  testkit::Bench bench;
  SharedBlock block;
  std::vector<vpc::Screen> views;  // the screen at each wait for a key
};

// Waits: o n e Enter Enter | Space (status) | t w o Enter Enter.
const char* kKeys = "one{Enter}{Enter} two{Enter}{Enter}";
// Indexes into views: three letters and two Enters are waits 0-4, the Space is 5, and the second
// area starts at 6.
constexpr size_t kFirstArea = 0, kStatusWait = 5, kSecondArea = 6;

bool shows_anywhere(const vpc::Screen& s, const std::string& what) {
  for (int r = 1; r <= 25; ++r)
    if (s.row_text(0, r).find(what) != std::string::npos) return true;
  return false;
}

TEST(Worksheet, ShowsItsBlocksInOrderAndReturns) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    SheetBench sb(full_frame(), kKeys);
    sb.block.set_flag(sb.block.mono_flag, mono);
    const int text_fg = mono ? 7 : 3;
    ASSERT_EQ(sb.run(), "driver");
    // Five waits in each area and one at the status line.
    ASSERT_EQ(sb.views.size(), 11u);

    const vpc::Screen& first = sb.views[kFirstArea];
    EXPECT_EQ(SheetBench::text(first, 1, 1, 34), "    Introduction to the worksheet.");
    // The line has 80 characters, and 75 columns are left from 5 to 79: all 40 capitals and 35 of
    // the small letters, with column 80 blank.
    EXPECT_EQ(SheetBench::text(first, 2, 5, 76), std::string(40, 'A') + std::string(35, 'a') + " ")
        << "a long line is cut at column 79";
    EXPECT_EQ(first.cell(0, 1, 5).attr & 15, text_fg);
    EXPECT_EQ(SheetBench::text(first, 20, 5, 19), "First instructions.");
    EXPECT_EQ(first.cell(0, 20, 5).attr & 15, text_fg);
    EXPECT_EQ(SheetBench::text(first, 24, 59, 20), "F2 = Help on writing");
    EXPECT_EQ(SheetBench::text(first, 15, 5, 70), std::string(70, '_'));

    const vpc::Screen& status = sb.views[kStatusWait];
    EXPECT_EQ(SheetBench::text(status, 15, 5, 4), "one ");
    EXPECT_EQ(SheetBench::text(status, 20, 5, 24), "Comment on your entries.");
    EXPECT_EQ(status.cell(0, 20, 5).attr & 15, text_fg);
    EXPECT_EQ(SheetBench::text(status, 24, 1, 80), std::string(80, ' ')) << "the hint went with block C's clear";
    // The text ends in column 78: 23 characters starting at 56, then a blank.
    EXPECT_EQ(SheetBench::text(status, 25, 56, 24), std::string(kStatus) + " ");
    EXPECT_EQ(status.cell(0, 25, 56).attr & 15, 15);

    const vpc::Screen& second = sb.views[kSecondArea];
    EXPECT_EQ(SheetBench::text(second, 15, 5, 70), std::string(70, '_')) << "the first entries are gone";
    EXPECT_EQ(SheetBench::text(second, 20, 5, 20), "Second instructions.");
    EXPECT_EQ(SheetBench::text(second, 25, 1, 80), std::string(80, ' '));

    // No key is awaited after block E, so the last state is not in views and is taken from the
    // machine.
    const vpc::Screen& end = sb.bench.machine.screen;
    EXPECT_EQ(SheetBench::text(end, 15, 5, 4), "two ");
    EXPECT_EQ(SheetBench::text(end, 20, 5, 14), "Closing text. ");
    EXPECT_EQ(end.cell(0, 20, 5).attr & 15, text_fg);
    EXPECT_EQ(SheetBench::text(end, 21, 1, 80), std::string(80, ' '));
    EXPECT_EQ(end.foreground(), 15);
    // The frame does not wait at its end; it hands default_pause on as the pending pause.
    EXPECT_EQ(sb.block.pause_code, 1.0f);
    EXPECT_EQ(sb.block.prompt_pos, "2579");

    for (const auto* v : {&first, &status, &second, &end}) {
      EXPECT_FALSE(shows_anywhere(*v, "PASSED OVER"));
      EXPECT_FALSE(shows_anywhere(*v, "END"));
      EXPECT_FALSE(shows_anywhere(*v, "OTHER FRAME"));
    }
  }
}

TEST(Worksheet, TableHasItsBordersHeadingsAndColours) {
  SheetBench sb(full_frame(), kKeys);
  sb.run();
  const vpc::Screen& s = sb.views[kFirstArea];
  const std::string run(25, '\xCD');
  EXPECT_EQ(SheetBench::text(s, 4, 1, 80), "\xC9" + run + "\xCB" + run + "\xCB" + run + "\xBB ");
  EXPECT_EQ(SheetBench::text(s, 14, 1, 80), "\xC8" + run + "\xCA" + run + "\xCA" + run + "\xBC ");
  EXPECT_EQ(SheetBench::text(s, 5, 1, 80),
            "\xBA       OBJECTIVES        \xBA        BENEFITS         \xBA"
            "        FEATURES         \xBA ");
  for (int r = 6; r <= 13; ++r) {
    SCOPED_TRACE(r);
    for (int col : {1, 27, 53, 79}) {
      EXPECT_EQ(SheetBench::text(s, r, col, 1), "\xBA");
      EXPECT_EQ(s.cell(0, r, col).attr, 0x0E) << col;
    }
  }
  // The high digit of an attribute is the background and the low one the foreground: 0x0E is 14 on
  // 0, the frame, and 0x17 is 7 on 1, the headings.
  auto attr = [&](int r, int c) { return s.cell(0, r, c).attr; };
  EXPECT_EQ(attr(4, 1), 0x0E);
  EXPECT_EQ(attr(14, 40), 0x0E);
  EXPECT_EQ(attr(5, 1), 0x0E);
  for (int c : {2, 26, 28, 52, 54, 78}) EXPECT_EQ(attr(5, c), 0x17) << "heading column " << c;
  for (int c : {27, 53}) EXPECT_EQ(attr(5, c), 0x0E);
  // Written texts on 6 and 3, blanks among them included; the rest of a cell
  // in sheet_colour_c (2) and sheet_colour_b (5).
  for (int k = 0; k < 3; ++k) {
    const int c = kCellCols[k];
    SCOPED_TRACE(c);
    for (int r = 6; r <= 13; ++r) {
      const int text_bg = r <= 9 ? 0x60 : 0x30;
      const int cell_bg = r <= 9 ? 0x20 : 0x50;
      EXPECT_EQ(attr(r, c), text_bg) << r;
      // c + 21 is the last of the 22 text columns; c + 22 to c + 24 are the three the text never
      // reaches.
      EXPECT_EQ(attr(r, c + 21), text_bg) << r;
      EXPECT_EQ(attr(r, c + 22), cell_bg) << r;
      EXPECT_EQ(attr(r, c + 24), cell_bg) << r;
    }
  }
}

TEST(Worksheet, TableRecordsFillTheCellsColumnByColumnWhateverBlockAHolds) {
  for (const Frame& f : {full_frame(), empty_blocks_frame()}) {
    SCOPED_TRACE(f.recs.size());
    SheetBench sb(f, kKeys);
    ASSERT_EQ(sb.run(), "driver");
    const vpc::Screen& s = sb.views[kFirstArea];
    const std::vector<std::string> t = table_records();
    for (int i = 0; i < 24; ++i) {
      // Undoes the order of filling: twelve records to a half, four to a cell. For i = 13, b = 1,
      // k = 0 and j = 1, which is row 11, column 2.
      const int b = i / 12, k = (i % 12) / 4, j = i % 4;
      std::string want = t[static_cast<size_t>(i)].substr(0, 22);
      want.resize(22, ' ');
      EXPECT_EQ(SheetBench::text(s, 6 + 4 * b + j, kCellCols[k], 25), want + "   ") << "record " << i + 1;
    }
  }
}

TEST(Worksheet, EmptyBlocksShowNothingAndTheFrameGoesOn) {
  SheetBench sb(empty_blocks_frame(), kKeys);
  ASSERT_EQ(sb.run(), "driver");
  // The same count as with full blocks: an empty block neither adds a wait nor drops one.
  ASSERT_EQ(sb.views.size(), 11u);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(SheetBench::text(sb.views[kFirstArea], r, 1, 80), std::string(80, ' ')) << r;
  for (size_t v : {kFirstArea, kStatusWait, kSecondArea}) {
    EXPECT_EQ(SheetBench::text(sb.views[v], 20, 1, 80), std::string(80, ' ')) << v;
    EXPECT_FALSE(shows_anywhere(sb.views[v], "END"));
  }
  EXPECT_EQ(SheetBench::text(sb.bench.machine.screen, 20, 1, 80), std::string(80, ' '));
}

TEST(Worksheet, F2ShowsTheSameHelpPageInBothAreas) {
  // Each F2 is followed by a Space that closes the page; the Space between the two areas still
  // belongs to the status line.
  SheetBench sb(full_frame(), "{F2} one{Enter}{Enter} {F2} two{Enter}{Enter}");
  ASSERT_EQ(sb.run(), "driver");
  std::vector<const vpc::Screen*> help_views;
  // The views taken while the help page was up are told apart by the visible page, since the extra
  // waits shift the fixed indexes.
  for (const auto& v : sb.views)
    if (v.visible_page() == kHelpPage) help_views.push_back(&v);
  ASSERT_EQ(help_views.size(), 2u);
  EXPECT_EQ(help_views[0]->page(kHelpPage), help_views[1]->page(kHelpPage));
  EXPECT_EQ(help_views[0]->row_text(kHelpPage, 4).substr(3, 26), "Say what the reader gains.");
  EXPECT_EQ(SheetBench::text(sb.bench.machine.screen, 15, 5, 4), "two ") << "the Spaces closed the page";
}

TEST(Worksheet, KeysTypedBeforeTheStatusLineAreDiscarded) {
  // A Space typed ahead would end the status wait at once and the scripted
  // Space would then reach the second area.
  SheetBench sb(full_frame(), "one{Enter}{Enter}{ahead} {/ahead} two{Enter}{Enter}");
  ASSERT_EQ(sb.run(), "driver");
  // A Space that had slipped into the second area would stand before the word, and column 5 would
  // be blank.
  EXPECT_EQ(SheetBench::text(sb.bench.machine.screen, 15, 5, 4), "two ");
}

TEST(Worksheet, EmptyStatusTextStillWaitsForSpace) {
  SheetBench sb(full_frame(), kKeys);
  sb.block.status(2) = "";
  ASSERT_EQ(sb.run(), "driver");
  EXPECT_EQ(sb.views[kStatusWait].cursor().row, 25);
  EXPECT_EQ(sb.views[kStatusWait].cursor().col, 79);
  EXPECT_EQ(SheetBench::text(sb.views[kStatusWait], 25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(SheetBench::text(sb.bench.machine.screen, 15, 5, 4), "two ");
}

TEST(Worksheet, QuitAtThePendingPauseSkipsTheFrame) {
  SheetBench sb(full_frame(), "xq");
  sb.block.pause_code = 3;
  sb.block.prompt_pos = "2579";
  sb.block.prompt_text = "->";
  vpc::Screen& s = sb.bench.machine.screen;
  // The worksheet clears the screen first, so text left on row 25 proves that it never started.
  s.move_cursor(25, 1);
  s.put_text("previous frame");
  ASSERT_EQ(sb.run(), "driver");
  EXPECT_EQ(SheetBench::text(s, 25, 1, 14), "previous frame");
  // The pending pause has been used up, and the 1 that finish would have left is not there.
  EXPECT_EQ(sb.block.pause_code, 0.0f);
  EXPECT_EQ(sb.block.prompt_pos, "2579");
  EXPECT_TRUE(is_true(sb.block.quit_flag));
}

}  // namespace
}  // namespace lesson
