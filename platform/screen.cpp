// The text side of the screen model: pages, colours, cursor and text output.
#include "platform/screen.h"

#include <cassert>
#include <string>

#include "platform/error.h"

namespace vpc {
namespace {

// Models the text output of a screen that is either in text mode, with pages of character and
// attribute cells, or in graphics mode, with pixels plus a grid of the characters written. The
// methods share the mode, width, colours, active page and cursor: put_text checks the room and
// then sends each character through put_char, which writes at the cursor and moves it. Setters
// check their arguments before they store them, so a refused call changes nothing. Rows and
// columns count from 1, while the arrays behind them count from 0.
void check_range(int value, int low, int high, const char* what) {
  if (value < low || value > high) {
    fail(kIllegalFunctionCall, std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) +
                                   " to " + std::to_string(high));
  }
}

Page blank_page(uint8_t attr) {
  Page p;
  for (auto& row : p)
    for (auto& c : row) c = Cell{' ', attr};
  return p;
}

}  // namespace

Screen::Screen() : pixels_(static_cast<size_t>(kGraphicsWidth * kGraphicsHeight), 0) {
  pages_.fill(blank_page(0x07));
  for (auto& r : gcells_) r.fill(' ');
}

// Packs the colours into one attribute byte: blink in bit 7, background in bits 4 to 6, foreground
// in bits 0 to 3. Foreground 31 on background 1 gives 0x80 | 0x10 | 0x0F = 0x9F. A background of 8
// to 15 loses its top bit here, so 9 is written as 1.
uint8_t Screen::current_attr() const {
  const int blink = fg_ >= 16 ? 0x80 : 0;
  return static_cast<uint8_t>(blink | ((bg_ & 7) << 4) | (fg_ & 15));
}

// The column is checked against kMaxCols, not the current width, so cells beyond column 40 can be
// read on a 40-column screen.
const Cell& Screen::cell(int page, int row, int col) const {
  check_range(page, 0, kPages - 1, "page");
  check_range(row, 1, kRows, "row");
  check_range(col, 1, kMaxCols, "column");
  return pages_[static_cast<size_t>(page)][static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
}

// In graphics mode the text comes from gcells_ and page is ignored, without a range check; in text
// mode cell checks it.
std::string Screen::row_text(int page, int row) const {
  check_range(row, 1, kRows, "row");
  std::string s;
  const int cols = mode_ == Mode::graphics ? kGraphicsCols : width_;
  for (int c = 1; c <= cols; ++c) {
    s += static_cast<char>(mode_ == Mode::graphics ? gcells_[static_cast<size_t>(row - 1)][static_cast<size_t>(c - 1)]
                                                   : cell(page, row, c).ch);
  }
  return s;
}

void Screen::set_text_mode(int width) {
  if (width != 40 && width != 80) fail(kIllegalFunctionCall, "text width " + std::to_string(width));
  // Asking for the mode already set keeps the pages, cursor and page choice as they are; a real
  // change resets them all.
  if (mode_ == Mode::text && width_ == width) return;
  mode_ = Mode::text;
  width_ = width;
  active_ = 0;
  visible_ = 0;
  pages_.fill(blank_page(current_attr() & 0x70));
  cursor_.row = 1;
  cursor_.col = 1;
  cursor_.pending_wrap = false;
  ++generation_;
}

// An absent argument leaves that page as it was. Graphics mode accepts only page 0 for either one.
void Screen::set_pages(std::optional<int> active, std::optional<int> visible) {
  if (active) check_range(*active, 0, kPages - 1, "active page");
  if (visible) check_range(*visible, 0, kPages - 1, "visible page");
  if (mode_ == Mode::graphics && ((active && *active != 0) || (visible && *visible != 0))) {
    fail(kIllegalFunctionCall, "the graphics screen has one page");
  }
  if (active) active_ = *active;
  if (visible) visible_ = *visible;
  ++generation_;
}

void Screen::set_colours(std::optional<int> fg, std::optional<int> bg, std::optional<int> border) {
  if (fg) check_range(*fg, 0, 31, "foreground");
  if (bg) check_range(*bg, 0, 15, "background");
  if (border) check_range(*border, 0, 15, "border");
  if (fg) fg_ = *fg;
  if (bg) bg_ = *bg;
  if (border) border_ = *border;
  if (mode_ == Mode::graphics && fg) {
    // On the four-colour screen a text foreground picks one of the three
    // palette colours, so text that a text-screen module writes stays visible.
    graphics_text_colour_ = static_cast<uint8_t>(*fg == 0 ? 0 : ((*fg & 15) - 1) % 3 + 1);
  }
  ++generation_;
}

void Screen::clear_screen() {
  if (mode_ == Mode::graphics) {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    for (auto& r : gcells_) r.fill(' ');
  } else {
    // Clears the active page only, which need not be the visible one. The blink bit is left out,
    // unlike in current_attr.
    pages_[static_cast<size_t>(active_)] = blank_page(static_cast<uint8_t>((bg_ & 7) << 4 | (fg_ & 15)));
  }
  cursor_.row = 1;
  cursor_.col = 1;
  cursor_.pending_wrap = false;
  ++generation_;
}

void Screen::move_cursor(std::optional<int> row, std::optional<int> col, std::optional<int> visible,
                         std::optional<int> start, std::optional<int> stop) {
  const int cols = mode_ == Mode::graphics ? kGraphicsCols : width_;
  if (row) check_range(*row, 1, kRows, "cursor row");
  if (col) check_range(*col, 1, cols, "cursor column");
  if (visible) check_range(*visible, 0, 1, "cursor visibility");
  if (start) check_range(*start, 0, 31, "cursor start line");
  if (stop) check_range(*stop, 0, 31, "cursor stop line");
  if (row) cursor_.row = *row;
  if (col) cursor_.col = *col;
  // Naming a row or a column cancels a wrap still owed, so the next character lands at the given
  // place; changing only the cursor's look keeps it.
  if (row || col) cursor_.pending_wrap = false;
  if (visible) cursor_.visible = *visible == 1;
  if (start) cursor_.start = *start;
  if (stop) cursor_.stop = *stop;
  ++generation_;
}

void Screen::put_char(uint8_t ch) {
  const int cols = mode_ == Mode::graphics ? kGraphicsCols : width_;
  // The wrap owed by a full row is carried out only when another character arrives. That is why
  // the last cell of row 25 can be written without an error, and only the character after it
  // fails.
  if (cursor_.pending_wrap) {
    if (cursor_.row >= kRows) fail(kIllegalFunctionCall, "text runs past the last cell of row 25");
    ++cursor_.row;
    cursor_.col = 1;
    cursor_.pending_wrap = false;
  }
  if (mode_ == Mode::graphics) {
    draw_glyph(cursor_.row, cursor_.col, ch);
  } else {
    pages_[static_cast<size_t>(active_)][static_cast<size_t>(cursor_.row - 1)][static_cast<size_t>(cursor_.col - 1)] =
        Cell{ch, current_attr()};
  }
  if (cursor_.col >= cols) {
    cursor_.pending_wrap = true;
  } else {
    ++cursor_.col;
  }
}

void Screen::put_text(std::string_view text, bool newline) {
  // Refused whole, before a cell changes: the report then shows the screen as
  // it was, not a text cut off at the bottom right corner.
  const int cols = mode_ == Mode::graphics ? kGraphicsCols : width_;
  // Counts the full rows below plus what is left of this one. At row 25, column 78 of 80 that is 0
  // + 80 - 78 + 1 = 3 characters; with a wrap pending, the current row offers none.
  const long room = static_cast<long>(kRows - cursor_.row) * cols + (cursor_.pending_wrap ? 0 : cols - cursor_.col + 1);
  if (static_cast<long>(text.size()) > room) {
    fail(kIllegalFunctionCall, "text of " + std::to_string(text.size()) + " characters at row " +
                                   std::to_string(cursor_.row) + " column " + std::to_string(cursor_.col) +
                                   " runs past the last cell of row 25");
  }
  for (char c : text) put_char(static_cast<uint8_t>(c));
  if (newline) {
    // No scrolling: a line end on row 25 returns to its first column.
    if (cursor_.row < kRows) ++cursor_.row;
    // Dropping the pending wrap keeps a line that exactly fills its row from being followed by an
    // empty one: the line end moves down once, not twice.
    cursor_.col = 1;
    cursor_.pending_wrap = false;
  }
  ++generation_;
}

// Both corners belong to the window, and the cursor stays where it is. In text mode the cells
// become spaces with foreground 7 on the fill colour, so fill 1 gives 0x17; in graphics mode the
// fill colour is not used.
void Screen::clear_window(int fill_colour, int top_row, int left_col, int bottom_row, int right_col) {
  const int cols = mode_ == Mode::graphics ? kGraphicsCols : width_;
  check_range(top_row, 1, kRows, "window top row");
  check_range(bottom_row, 1, kRows, "window bottom row");
  check_range(left_col, 1, cols, "window left column");
  check_range(right_col, 1, cols, "window right column");
  if (top_row > bottom_row || left_col > right_col) {
    fail(kIllegalFunctionCall, "window corners out of order");
  }
  if (mode_ == Mode::graphics) {
    clear_cells_graphics(top_row, left_col, bottom_row, right_col);
  } else {
    const uint8_t attr = static_cast<uint8_t>(((fill_colour & 7) << 4) | 0x07);
    auto& p = pages_[static_cast<size_t>(active_)];
    for (int r = top_row; r <= bottom_row; ++r)
      for (int c = left_col; c <= right_col; ++c)
        p[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] = Cell{' ', attr};
  }
  ++generation_;
}

Screen::State Screen::state() const {
  // The values are matched by position, so their order must follow the one State expects.
  return State{mode_,
               width_,
               active_,
               visible_,
               fg_,
               bg_,
               border_,
               cursor_,
               pages_,
               graphics_background_,
               graphics_palette_,
               graphics_text_colour_,
               pixels_,
               gcells_};
}

// Copies the values back without range checks; the pixel count is only asserted, and a build with
// NDEBUG drops that check. generation_ is not part of the state: it moves on, so a restore counts
// as a change like any other.
void Screen::restore(const State& s) {
  assert(s.pixels.size() == static_cast<size_t>(kGraphicsWidth * kGraphicsHeight));
  mode_ = s.mode;
  width_ = s.width;
  active_ = s.active_page;
  visible_ = s.visible_page;
  fg_ = s.foreground;
  bg_ = s.background;
  border_ = s.border;
  cursor_ = s.cursor;
  pages_ = s.pages;
  graphics_background_ = s.graphics_background;
  graphics_palette_ = s.graphics_palette;
  graphics_text_colour_ = s.graphics_text_colour;
  pixels_ = s.pixels;
  gcells_ = s.graphics_cells;
  ++generation_;
}

}  // namespace vpc
