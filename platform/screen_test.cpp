// The text screen model: pages, colours, cursor, text output with its pending
// wrap, and the clear-window contract.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/error.h"

namespace {

using vpc::Screen;

// Drives the text screen through its public methods and compares cells, cursor, colours and pages
// with the expected PC behaviour. Every test works on its own Screen, so none depends on another's
// leftovers. Bad arguments go through one shared helper, which copies the screen, runs the call
// and demands the same screen afterwards. The clear-window tests start from a filled page, so that
// a stray write shows. The last test carries a snapshot, graphics plane included, from one screen
// to another. Rows and columns are 1-based as on the PC, while substr counts from 0.
std::string text(const Screen& s, int page, int row, int col, int n) {
  return s.row_text(page, row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
}

// Expects "Illegal function call" and a screen exactly as it was before.
void expect_refused(Screen& s, const std::function<void(Screen&)>& op, const std::string& what) {
  // A full copy of the model. The operation runs on s itself, so whatever it stored before
  // throwing shows in the comparisons below.
  const Screen before = s;
  try {
    op(s);
    // ADD_FAILURE records the failure and goes on, so the comparisons below still report what the
    // accepted call changed.
    ADD_FAILURE() << what << ": not refused";
  } catch (const vpc::PlatformError& e) {
    // rfind from position 0 can match at the start only, which makes this a prefix test: the
    // message may go on with details.
    EXPECT_EQ(std::string(e.what()).rfind("Illegal function call", 0), 0u) << what << ": " << e.what();
  }
  // All four pages are compared, so a write to a hidden page is caught too.
  EXPECT_EQ(s.pages(), before.pages()) << what << ": cells changed";
  EXPECT_EQ(s.cursor(), before.cursor()) << what << ": cursor changed";
  EXPECT_EQ(s.foreground(), before.foreground()) << what;
  EXPECT_EQ(s.background(), before.background()) << what;
  EXPECT_EQ(s.border(), before.border()) << what;
  EXPECT_EQ(s.active_page(), before.active_page()) << what;
  EXPECT_EQ(s.visible_page(), before.visible_page()) << what;
}

TEST(ScreenPages, OutputGoesToTheActivePageWhileAnotherIsShown) {
  Screen s;
  // Page 2 takes the output while page 0 stays on show. The two numbers are independent.
  s.set_pages(2, 0);
  s.move_cursor(3, 5);
  s.put_text("page two");
  EXPECT_EQ(text(s, 2, 3, 5, 8), "page two");
  EXPECT_EQ(text(s, 0, 3, 5, 8), "        ");
  EXPECT_EQ(s.visible_page(), 0);

  s.set_pages(std::nullopt, 2);  // shows page 2, output still goes there
  EXPECT_EQ(s.active_page(), 2);
  EXPECT_EQ(s.visible_page(), 2);
  s.set_pages(0, std::nullopt);
  EXPECT_EQ(s.visible_page(), 2);
  s.set_colours(7, 1);
  s.clear_screen();  // clears page 0 only
  // The blanks carry the current colours: background 1 in bits 4-6 and foreground 7 give 0x17.
  EXPECT_EQ(s.cell(0, 10, 10).attr, 0x17);
  EXPECT_EQ(text(s, 2, 3, 5, 8), "page two");
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_EQ(s.cursor().col, 1);

  expect_refused(
      s, [](Screen& x) { x.set_pages(4, 0); }, "active page 4");
  expect_refused(
      s, [](Screen& x) { x.set_pages(0, -1); }, "visible page -1");
  // The active page is good and only the visible one is not. Both must be checked before either is
  // stored, or the active page would be 1 after the refusal.
  expect_refused(
      s, [](Screen& x) { x.set_pages(1, 4); }, "visible 4 with a good active page");
  // Page 1 is valid on the text screen but refused here, so the accepted range depends on the
  // mode.
  s.set_graphics_mode();
  expect_refused(
      s, [](Screen& x) { x.set_pages(1, std::nullopt); }, "page 1 on the graphics screen");
}

TEST(ScreenColours, OmittedArgumentsKeepTheirValues) {
  Screen s;
  s.set_colours(14, 1, 4);
  s.set_colours(2);
  EXPECT_EQ(s.foreground(), 2);
  EXPECT_EQ(s.background(), 1);
  EXPECT_EQ(s.border(), 4);
  s.set_colours(std::nullopt, 5);
  EXPECT_EQ(s.foreground(), 2);
  EXPECT_EQ(s.background(), 5);
  s.set_colours(std::nullopt, std::nullopt, 9);
  EXPECT_EQ(s.foreground(), 2);
  EXPECT_EQ(s.background(), 5);
  EXPECT_EQ(s.border(), 9);
}

TEST(ScreenColours, AttributeOfWrittenText) {
  // Bits 0-3 are the foreground modulo 16, bits 4-6 the background modulo 8, and bit 7 is set from
  // foreground 16 up. Foreground 20 on background 2 gives 4 + 0x20 + 0x80 = 0xA4; background 12
  // shows as 4, hence 0x43.
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {
      {7, 0, 0x07},  {15, 1, 0x1F}, {16, 0, 0x80},  // 16 and up blink: the blink bit with foreground 0
      {20, 2, 0xA4}, {31, 7, 0xFF}, {3, 12, 0x43},  // backgrounds above 7 show modulo 8
      {9, 15, 0x79},
  };
  for (const auto& c : cases) {
    Screen s;
    s.set_colours(c.fg, c.bg);
    s.put_text("x");
    EXPECT_EQ(s.cell(0, 1, 1).attr, c.attr) << "fg " << c.fg << " bg " << c.bg;
  }
}

// Foreground runs 0-31, background and border 0-15. Where a good value comes with a bad one, as in
// (5, 2, 16), the colours must stay 3, 1, 2: nothing may be stored until all the arguments have
// been checked.
TEST(ScreenColours, OutOfRangeIsRefusedWithoutChangingAny) {
  Screen s;
  s.set_colours(3, 1, 2);
  expect_refused(
      s, [](Screen& x) { x.set_colours(32); }, "foreground 32");
  expect_refused(
      s, [](Screen& x) { x.set_colours(-1); }, "foreground -1");
  expect_refused(
      s, [](Screen& x) { x.set_colours(5, 16); }, "background 16 with a good foreground");
  expect_refused(
      s, [](Screen& x) { x.set_colours(5, -1); }, "background -1");
  expect_refused(
      s, [](Screen& x) { x.set_colours(5, 2, 16); }, "border 16 with good colours");
}

TEST(ScreenCursor, MoveKeepsOmittedArgumentsAndSetsShape) {
  Screen s;
  EXPECT_EQ(s.cursor(), (vpc::Cursor{1, 1, true, 6, 7, false}));  // the PC's underline
  s.move_cursor(5, 10);
  s.move_cursor(7);
  EXPECT_EQ(s.cursor().row, 7);
  EXPECT_EQ(s.cursor().col, 10);
  s.move_cursor(std::nullopt, 3);
  EXPECT_EQ(s.cursor().row, 7);
  EXPECT_EQ(s.cursor().col, 3);
  // Visibility and shape are set apart from each other: a new shape does not bring a hidden cursor
  // back, an explicit 1 does.
  s.move_cursor(std::nullopt, std::nullopt, 0);
  EXPECT_FALSE(s.cursor().visible);
  EXPECT_EQ(s.cursor().row, 7);
  s.move_cursor(std::nullopt, std::nullopt, std::nullopt, 0, 7);  // a full block, still hidden
  EXPECT_FALSE(s.cursor().visible);
  EXPECT_EQ(s.cursor().start, 0);
  EXPECT_EQ(s.cursor().stop, 7);
  s.move_cursor(std::nullopt, std::nullopt, 1, 7, 2);  // stop before start: a split cursor, kept as given
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(s.cursor().start, 7);
  EXPECT_EQ(s.cursor().stop, 2);
  s.move_cursor(std::nullopt, std::nullopt, std::nullopt, 8);  // start above 7: no cursor to see
  EXPECT_EQ(s.cursor().start, 8);
  EXPECT_EQ(s.cursor().stop, 2);
}

TEST(ScreenCursor, MovesOffTheScreenAreRefused) {
  Screen s;
  // Starts away from the home position, so that a refused move which homed the cursor would show
  // as well.
  s.move_cursor(4, 4);
  expect_refused(
      s, [](Screen& x) { x.move_cursor(0, 1); }, "row 0");
  expect_refused(
      s, [](Screen& x) { x.move_cursor(26, 1); }, "row 26");
  expect_refused(
      s, [](Screen& x) { x.move_cursor(1, 0); }, "column 0");
  expect_refused(
      s, [](Screen& x) { x.move_cursor(1, 81); }, "column 81");
  // Row and column are good in this call and the next two. A move that stored them before checking
  // the rest would leave the cursor at 2, 2 instead of 4, 4.
  expect_refused(
      s, [](Screen& x) { x.move_cursor(2, 2, 2); }, "visibility 2");
  expect_refused(
      s, [](Screen& x) { x.move_cursor(2, 2, 1, 32); }, "start line 32");
  expect_refused(
      s, [](Screen& x) { x.move_cursor(2, 2, 1, 6, -1); }, "stop line -1");
  // The column limit follows the width: column 41 would be fine in 80 columns.
  s.set_text_mode(40);
  expect_refused(
      s, [](Screen& x) { x.move_cursor(1, 41); }, "column 41 in 40 columns");
  s.set_graphics_mode();
  expect_refused(
      s, [](Screen& x) { x.move_cursor(1, 41); }, "column 41 on the graphics screen");
}

TEST(ScreenText, PendingWrapAfterTheLastColumn) {
  // "abc" from column 78 fills 78, 79 and 80, and the cursor stays on 80 with the wrap pending. A
  // fourth character first wraps to row 2, is written in column 1 and leaves the cursor on column
  // 2.
  struct Case {
    const char* name;
    int width, row, col;
    std::string text;
    int end_row, end_col;
    bool pending;
  } cases[] = {
      {"into column 80", 80, 1, 78, "abc", 1, 80, true},
      {"past column 80", 80, 1, 78, "abcd", 2, 2, false},
      {"a whole row", 80, 3, 1, std::string(80, 'r'), 3, 80, true},
      {"into column 40", 40, 2, 39, "xy", 2, 40, true},
      {"past column 40", 40, 2, 39, "xyz", 3, 2, false},
      {"into the last cell", 80, 25, 80, "X", 25, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.set_text_mode(c.width);
    s.move_cursor(c.row, c.col);
    s.put_text(c.text);
    EXPECT_EQ(s.cursor().row, c.end_row);
    EXPECT_EQ(s.cursor().col, c.end_col);
    EXPECT_EQ(s.cursor().pending_wrap, c.pending);
  }

  // Fills columns 79 and 80 and then changes things that are no move. The next character must
  // still go to row 2, column 1, in the new foreground 4.
  Screen s;
  s.move_cursor(1, 79);
  s.put_text("ab");
  ASSERT_TRUE(s.cursor().pending_wrap);
  s.set_colours(4);                              // a colour change keeps the pending wrap
  s.move_cursor(std::nullopt, std::nullopt, 0);  // so does hiding the cursor
  ASSERT_TRUE(s.cursor().pending_wrap);
  s.put_text("c");
  EXPECT_EQ(text(s, 0, 1, 79, 2), "ab");
  EXPECT_EQ(text(s, 0, 2, 1, 1), "c");
  EXPECT_EQ(s.cell(0, 2, 1).attr, 0x04);

  // Had the move kept the pending wrap, "e" would land in row 5, column 1 instead of replacing
  // "d".
  s.move_cursor(4, 80);
  s.put_text("d");
  s.move_cursor(4, 80);  // an explicit move ends the pending wrap
  EXPECT_FALSE(s.cursor().pending_wrap);
  s.put_text("e");
  EXPECT_EQ(text(s, 0, 4, 80, 1), "e");
  EXPECT_EQ(text(s, 0, 5, 1, 1), " ");

  // Every byte is a glyph: control codes move nothing.
  s.move_cursor(6, 1);
  // The length 5 is given because the text ends in a NUL, at which a plain C string would stop.
  // Five glyphs take the cursor from column 1 to 6.
  s.put_text(std::string("\r\n\x07\x08\0", 5));
  EXPECT_EQ(s.row_text(0, 6).substr(0, 5), std::string("\r\n\x07\x08\0", 5));
  EXPECT_EQ(s.cursor().col, 6);
}

TEST(ScreenText, NothingRunsPastTheLastCellOfRow25) {
  Screen s;
  // The last cell itself can be written; it leaves a pending wrap. One character more would need a
  // row 26.
  s.move_cursor(25, 80);
  s.put_text("X");
  expect_refused(
      s, [](Screen& x) { x.put_text("Y"); }, "one more after the last cell");
  s.put_text("");  // nothing to write: fine even there

  // Three cells are left, 78 to 80. The text is refused as a whole: "abc" must not appear before
  // the error.
  s.move_cursor(25, 78);
  expect_refused(
      s, [](Screen& x) { x.put_text("abcd"); }, "four characters into three cells");
  // Rows 24 and 25 hold 2 x 80 = 160 characters, so 161 is the first length that is refused.
  s.move_cursor(24, 1);
  expect_refused(
      s, [](Screen& x) { x.put_text(std::string(161, 'z')); }, "two rows and one");
  s.put_text(std::string(160, 'z'));  // exactly fills rows 24 and 25
  EXPECT_EQ(text(s, 0, 25, 80, 1), "z");

  s.set_text_mode(40);
  s.move_cursor(25, 38);
  expect_refused(
      s, [](Screen& x) { x.put_text("abcd"); }, "past column 40 of row 25");

  // 25 x 80 = 2000 characters fill the page exactly and end in a pending wrap, not in a refusal.
  Screen full;
  full.put_text(std::string(2000, '.'));
  EXPECT_TRUE(full.cursor().pending_wrap);
  EXPECT_EQ(full.cursor().row, 25);
}

TEST(ScreenText, NewlineGoesToColumnOneOfTheNextRowAndNeverScrolls) {
  Screen s;
  s.move_cursor(5, 10);
  s.put_text("line", true);
  EXPECT_EQ(s.cursor().row, 6);
  EXPECT_EQ(s.cursor().col, 1);

  s.move_cursor(7, 79);
  s.put_text("ab", true);  // the wrap and the line end are one step, not two
  EXPECT_EQ(s.cursor().row, 8);
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_FALSE(s.cursor().pending_wrap);

  // "top" in row 1 is the witness: a scroll caused by the line end in row 25 would push it out.
  s.move_cursor(1, 1);
  s.put_text("top");
  s.move_cursor(25, 5);
  s.put_text("bottom", true);
  EXPECT_EQ(s.cursor().row, 25);
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_EQ(text(s, 0, 1, 1, 3), "top") << "the page scrolled";
  EXPECT_EQ(text(s, 0, 25, 5, 6), "bottom");

  // The line end needs no cell of its own, so it is accepted where one more character would be
  // refused. It drops the pending wrap and returns to column 1.
  s.move_cursor(25, 80);
  s.put_text("Z", true);  // the last cell, then a line end: no scroll, no refusal
  EXPECT_EQ(s.cursor().row, 25);
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_EQ(text(s, 0, 1, 1, 3), "top");
}

TEST(ScreenMode, TextModeClearsOnlyWhenModeOrWidthChanges) {
  Screen s;
  // Works on page 1, so that the later return to page 0 can be told from pages that were never
  // changed.
  s.set_pages(1, 1);
  s.move_cursor(3, 3);
  s.put_text("kept");
  // Same mode and same width: the text, the cursor after "kept" (3 + 4 = 7) and the page selection
  // all survive.
  s.set_text_mode(80);  // the mode it is already in
  EXPECT_EQ(text(s, 1, 3, 3, 4), "kept");
  EXPECT_EQ(s.cursor().col, 7);
  EXPECT_EQ(s.active_page(), 1);

  // A change of width clears the pages, selects page 0 for output and display and homes the
  // cursor.
  s.set_text_mode(40);
  EXPECT_EQ(s.width(), 40);
  EXPECT_EQ(text(s, 1, 3, 3, 4), "    ");
  EXPECT_EQ(s.active_page(), 0);
  EXPECT_EQ(s.visible_page(), 0);
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_EQ(s.cursor().col, 1);
  // row_text gives as many bytes as the screen is wide, though a page stores 80 cells a row.
  EXPECT_EQ(s.row_text(0, 1).size(), 40u);

  s.put_text("forty");
  s.set_graphics_mode();
  s.set_text_mode(40);  // back from graphics: a change, so a clear
  EXPECT_EQ(text(s, 0, 1, 1, 5), "     ");
  EXPECT_EQ(s.mode(), vpc::Mode::text);

  expect_refused(
      s, [](Screen& x) { x.set_text_mode(50); }, "width 50");
}

// Starts each test with a full page and a pending wrap, so that cells, colours or cursor state
// touched by mistake can be seen.
class ClearWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    s.set_colours(14, 1);
    for (int r = 1; r <= 25; ++r) {
      s.move_cursor(r, 1);
      // r % 26 is r itself here, so rows 1 to 25 get the letters B to Z, a different one each. Row
      // 25 stops at column 79 and its last cell stays as on a fresh screen.
      s.put_text(std::string(r == 25 ? 79 : 80, static_cast<char>('A' + r % 26)));
    }
    // These differ from the colours of the text (14 on 1), so a clear that used or changed the
    // current colours would be noticed.
    s.set_colours(12, 5, 3);
    s.move_cursor(9, 80);
    s.put_text("!");  // leaves a pending wrap at row 9
  }
  Screen s;
};

TEST_F(ClearWindow, BlanksTheRectangleAndNothingElse) {
  const Screen before = s;
  s.clear_window(19, 3, 10, 5, 20);  // 19: background 3 (low three bits)
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool in = r >= 3 && r <= 5 && c >= 10 && c <= 20;
      // Cleared cells get foreground 7 on the fill colour, 0x37, and not the current foreground
      // 12. The cells around must equal the copy taken before.
      const vpc::Cell want = in ? vpc::Cell{' ', 0x37} : before.cell(0, r, c);
      // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
      ASSERT_EQ(s.cell(0, r, c), want) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(s.cursor(), before.cursor());
  EXPECT_TRUE(s.cursor().pending_wrap);
  EXPECT_EQ(s.foreground(), 12);
  EXPECT_EQ(s.background(), 5);
  EXPECT_EQ(s.border(), 3);
  // The wrap pends at row 9, column 80, so "w" lands in row 10, column 1. Its attribute 0x5C shows
  // that the current colours, 12 on 5, are still in use.
  s.put_text("w");  // the pending wrap still works after the clear
  EXPECT_EQ(text(s, 0, 10, 1, 1), "w");
  EXPECT_EQ(s.cell(0, 10, 1).attr, 0x5C);
}

TEST_F(ClearWindow, WholeScreenAndSingleCellOnTheActivePage) {
  s.clear_window(0, 1, 1, 25, 80);
  EXPECT_EQ(s.row_text(0, 1), std::string(80, ' '));
  EXPECT_EQ(s.cell(0, 25, 80).attr, 0x07);

  s.set_pages(3, 0);
  // The low three bits of -1 are 7, which gives attribute 0x77. A rectangle with equal corners is
  // one cell.
  s.clear_window(-1, 25, 80, 25, 80);  // a negative fill keeps its low three bits too
  EXPECT_EQ(s.cell(3, 25, 80).attr, 0x77);
  EXPECT_EQ(s.cell(0, 25, 80).attr, 0x07) << "the shown page changed";
}

TEST_F(ClearWindow, BadRectanglesAreRefused) {
  // Corners must lie on the screen, with top not below bottom and left not right of right. The
  // last case keeps that order, so the range check alone has to refuse it.
  struct Case {
    const char* name;
    int top, left, bottom, right;
  } cases[] = {
      {"top row 0", 0, 1, 5, 5},        {"bottom row 26", 1, 1, 26, 5},   {"left column 0", 1, 0, 5, 5},
      {"right column 81", 1, 1, 5, 81}, {"top below bottom", 6, 1, 5, 5}, {"left right of right", 1, 6, 5, 5},
      {"negative", -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    expect_refused(
        s, [&](Screen& x) { x.clear_window(2, c.top, c.left, c.bottom, c.right); }, c.name);
  }
  s.set_text_mode(40);
  expect_refused(
      s, [](Screen& x) { x.clear_window(2, 1, 1, 5, 41); }, "column 41 in 40 columns");
}

}  // namespace

// A snapshot taken from one screen and put onto another makes it the same
// screen, graphics plane and hidden pages included, and tells front ends to
// redraw.
TEST(ScreenState, ASnapshotPutsTheWholeModelBack) {
  // The values set here differ from those of a fresh screen, so a field missing from state() or
  // restore() would show in the comparisons. The mode is the exception: it ends as text.
  Screen from;
  from.set_graphics_mode();
  from.set_graphics_colours(19, 0);
  from.set_graphics_text_colour(2);
  from.draw_line(0, 0, 319, 199, 3);
  from.move_cursor(4, 7);
  from.put_text("Hi");
  from.set_text_mode(40);  // the graphics plane stays as it was drawn
  from.set_pages(2, 1);
  from.set_colours(30, 5, 9);
  from.move_cursor(25, 39, 1, 3, 5);
  from.put_text("xy");  // into the last column: a pending wrap
  const Screen fresh;
  // Guards the test itself: if the source looked like a fresh screen, equal pages and pixels at
  // the end would prove nothing.
  ASSERT_TRUE(from.cursor().pending_wrap);
  ASSERT_NE(from.pages(), fresh.pages());
  ASSERT_NE(from.pixels(), fresh.pixels());

  Screen to;
  // The snapshot holds no generation, so restore must bump the counter of the screen it fills.
  const uint64_t generation = to.generation();
  to.restore(from.state());
  EXPECT_NE(to.generation(), generation) << "front ends redraw";
  EXPECT_EQ(to.mode(), vpc::Mode::text);
  EXPECT_EQ(to.width(), 40);
  EXPECT_EQ(to.active_page(), 2);
  EXPECT_EQ(to.visible_page(), 1);
  EXPECT_EQ(to.foreground(), 30);
  EXPECT_EQ(to.background(), 5);
  EXPECT_EQ(to.border(), 9);
  EXPECT_EQ(to.cursor(), from.cursor());
  EXPECT_EQ(to.pages(), from.pages());
  EXPECT_EQ(to.graphics_background(), from.graphics_background());
  EXPECT_EQ(to.graphics_palette(), from.graphics_palette());
  EXPECT_EQ(to.graphics_text_colour(), 2);
  EXPECT_EQ(to.pixels(), from.pixels());
  EXPECT_EQ(to.graphics_cells(), from.graphics_cells());
}
