// The diffing terminal renderer: picture composition and the minimal update.
#include "frontends/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "frontends/ansi.h"
#include "frontends/render.h"
#include "platform/cp437.h"
#include "platform/font8x8.h"

namespace vpc {
namespace {

constexpr int kViewRows = kRows;
constexpr char32_t kUpperHalf = 0x2580;  // ▀

TermCell blank(uint32_t bg) { return TermCell{' ', 0, bg, false}; }

// A space shows only its background: its foreground and blink are made equal
// for all spaces, so that the diff does not redraw them for nothing.
TermCell normalised(TermCell c) {
  if (c.ch == ' ') {
    c.fg = 0;
    c.blink = false;
  }
  return c;
}

char32_t glyph_of(uint8_t byte) { return byte == 0 ? U' ' : cp437::to_unicode(byte); }

// On a 40-column screen a cell is two terminal cells wide. Lines and blocks
// continue into the second cell; other characters get a space beside them.
std::pair<uint8_t, uint8_t> doubled(uint8_t ch) {
  static constexpr std::string_view kSingleRight = "\xC4\xDA\xC0\xC3\xC2\xC1\xC5\xD6\xD3\xC7\xD2\xD0\xD7";
  static constexpr std::string_view kDoubleRight = "\xCD\xC9\xC8\xCC\xCB\xCA\xCE\xD5\xD4\xC6\xD1\xCF\xD8";
  static constexpr std::string_view kBlocks = "\xB0\xB1\xB2\xDB\xDC\xDF\xFE";
  const char c = static_cast<char>(ch);
  if (kSingleRight.find(c) != std::string_view::npos) return {ch, 0xC4};  // ─
  if (kDoubleRight.find(c) != std::string_view::npos) return {ch, 0xCD};  // ═
  if (kBlocks.find(c) != std::string_view::npos) return {ch, ch};
  if (ch == 0xDD) return {0xDB, ' '};  // ▌ is the left half of the doubled cell
  if (ch == 0xDE) return {' ', 0xDB};  // ▐ the right half
  return {ch, ' '};
}

// A graphics cell that shows exactly the character last written into it (not
// drawn over since) gives that character's colour value; 0 otherwise.
int text_cell_colour(const Screen& s, int row, int col) {
  const uint8_t ch = s.graphics_cells()[static_cast<size_t>(row)][static_cast<size_t>(col)];
  if (ch == 0 || ch == ' ') return 0;
  const auto& glyph = kFont8x8[ch];
  int value = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int p = s.pixel(col * 8 + x, row * 8 + y) & 3;
      if ((glyph[static_cast<size_t>(y)] >> (7 - x)) & 1) {
        if (p == 0 || (value != 0 && p != value)) return 0;
        value = p;
      } else if (p != 0) {
        return 0;
      }
    }
  return value;
}

// The colour of a 4 x 4 block of pixels. Thin lines must survive the scaling,
// so a colour other than the background wins once it covers a quarter of the
// block (a one-pixel line through it).
int block_colour(const Screen& s, int x0, int y0) {
  std::array<int, 4> count{};
  for (int y = y0; y < y0 + 4; ++y)
    for (int x = x0; x < x0 + 4; ++x) ++count[static_cast<size_t>(s.pixel(x, y) & 3)];
  int best = 0, best_score = count[0];
  for (int v = 1; v < 4; ++v) {
    const int n = count[static_cast<size_t>(v)];
    // A tie with the background goes to the colour; between colours, to the first.
    if (n > 0 && (n * 3 > best_score || (best == 0 && n * 3 == best_score))) {
      best = v;
      best_score = n * 3;
    }
  }
  return best;
}

void compose_graphics(const Screen& s, std::vector<TermCell>& cells) {
  std::array<uint32_t, 4> rgb{};
  for (int v = 0; v < 4; ++v) rgb[static_cast<size_t>(v)] = graphics_rgb(s, v);
  for (int r = 0; r < kViewRows; ++r)
    for (int c = 0; c < kViewCols; ++c) {
      const uint32_t up = rgb[static_cast<size_t>(block_colour(s, c * 4, r * 8))];
      const uint32_t low = rgb[static_cast<size_t>(block_colour(s, c * 4, r * 8 + 4))];
      cells[static_cast<size_t>(r * kViewCols + c)] = up == low ? blank(up) : TermCell{kUpperHalf, up, low, false};
    }
  // Text on the graphics screen would be unreadable as blocks. Each character
  // is written as text in the left terminal cell of its own graphics cell,
  // the right one in the background colour, so that columns line up as in the
  // picture (an answer field beside an item moves nothing).
  for (int r = 0; r < kViewRows; ++r)
    for (int c = 0; c < kGraphicsCols; ++c) {
      const int v = text_cell_colour(s, r, c);
      if (v == 0) continue;
      const uint8_t ch = s.graphics_cells()[static_cast<size_t>(r)][static_cast<size_t>(c)];
      cells[static_cast<size_t>(r * kViewCols + 2 * c)] =
          TermCell{glyph_of(ch), rgb[static_cast<size_t>(v)], rgb[0], false};
      cells[static_cast<size_t>(r * kViewCols + 2 * c + 1)] = blank(rgb[0]);
    }
}

// Glyphs that some terminals draw two cells wide (emoji forms, East Asian
// ambiguous widths): after one of them the cursor position is not trusted.
bool maybe_wide(char32_t ch) {
  return (ch >= 0x2190 && ch <= 0x21FF) || (ch >= 0x2300 && ch <= 0x23FF) || (ch >= 0x25A0 && ch <= 0x25FF) ||
         (ch >= 0x2600 && ch <= 0x27BF);
}

int nearest_palette(uint32_t rgb) {
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = static_cast<long>((rgb >> 16) & 0xFF) - static_cast<long>((kPalette16[i] >> 16) & 0xFF);
    const long dg = static_cast<long>((rgb >> 8) & 0xFF) - static_cast<long>((kPalette16[i] >> 8) & 0xFF);
    const long db = static_cast<long>(rgb & 0xFF) - static_cast<long>(kPalette16[i] & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// The xterm 256-colour cube has levels 0, 95, 135, 175, 215, 255; the PC's
// 00, 55, AA, FF fall next to levels 0, 1, 3 and 5.
int cube_level(uint32_t v) {
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(static_cast<int>(v) - levels[i]) < std::abs(static_cast<int>(v) - levels[best])) best = i;
  return best;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

void move_to(std::string& out, int row, int col) {
  out += ansi::kCsi;
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += ansi::kCursorPosition;
}

}  // namespace

ColourDepth colour_depth_from_env(const char* term, const char* colorterm) {
  const std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourDepth::truecolor;
  const std::string_view t = term ? term : "";
  if (t.find("256") != std::string_view::npos || t.find("direct") != std::string_view::npos)
    return ColourDepth::indexed256;
  return ColourDepth::ansi16;
}

std::vector<TermCell> compose_picture(const Screen& s) {
  std::vector<TermCell> cells(static_cast<size_t>(kViewCols * kViewRows));
  if (s.mode() == Mode::graphics) {
    compose_graphics(s, cells);
  } else {
    const Page& page = s.page(s.visible_page());
    const bool wide = s.width() == 40;
    for (int r = 0; r < kViewRows; ++r)
      for (int c = 0; c < s.width(); ++c) {
        const Cell& cell = page[static_cast<size_t>(r)][static_cast<size_t>(c)];
        TermCell t{glyph_of(cell.ch), kPalette16[cell.attr & 15], kPalette16[(cell.attr >> 4) & 7],
                   (cell.attr & 0x80) != 0};
        if (!wide) {
          cells[static_cast<size_t>(r * kViewCols + c)] = t;
          continue;
        }
        const auto [left, right] = doubled(cell.ch);
        t.ch = glyph_of(left);
        cells[static_cast<size_t>(r * kViewCols + 2 * c)] = t;
        t.ch = glyph_of(right);
        cells[static_cast<size_t>(r * kViewCols + 2 * c + 1)] = t;
      }
  }
  for (TermCell& c : cells) c = normalised(c);
  return cells;
}

namespace {

// Row 25 carries what a waiting learner acts on: the prompt, a status line,
// a question's answer line.
bool last_row_has_text(const Screen& s) {
  if (s.mode() == Mode::graphics) {
    for (int c = 0; c < kGraphicsCols; ++c)
      if (text_cell_colour(s, kViewRows - 1, c) != 0) return true;
    return false;
  }
  for (int c = 1; c <= s.width(); ++c) {
    const uint8_t ch = s.cell(s.visible_page(), kViewRows, c).ch;
    if (ch != ' ' && ch != 0 && ch != 0xFF) return true;
  }
  return false;
}

}  // namespace

int first_view_row(const Screen& s, int rows) {
  if (rows >= kViewRows) return 1;
  const Cursor& c = s.cursor();
  if (c.visible && c.row == 1) return 1;
  if (c.visible && c.row == kViewRows) return 2;
  return last_row_has_text(s) ? 2 : 1;
}

std::string too_small_message(int cols, int rows) {
  return "The lesson needs a terminal of at least 80 \u00d7 24; this one is " + std::to_string(cols) + " \u00d7 " +
         std::to_string(rows) + ".";
}

const char* TerminalRenderer::reset_sequence() {
  static constexpr auto kReset = ansi::join(ansi::kResetAttributes, ansi::kDefaultCursorShape, ansi::kShowCursor);
  return kReset.data();
}

std::string TerminalRenderer::colour(uint32_t rgb, bool background) const {
  std::string s;
  switch (depth_) {
    case ColourDepth::truecolor:
      s = background ? "48;2;" : "38;2;";
      s += std::to_string((rgb >> 16) & 0xFF) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
           std::to_string(rgb & 0xFF);
      return s;
    case ColourDepth::indexed256: {
      const int n =
          16 + 36 * cube_level((rgb >> 16) & 0xFF) + 6 * cube_level((rgb >> 8) & 0xFF) + cube_level(rgb & 0xFF);
      return (background ? "48;5;" : "38;5;") + std::to_string(n);
    }
    case ColourDepth::ansi16: {
      // ANSI numbers red as 1 and blue as 4, the PC the other way round.
      static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      const int pc = nearest_palette(rgb);
      const int base = background ? (pc < 8 ? 40 : 100) : (pc < 8 ? 30 : 90);
      return std::to_string(base + ansi[pc & 7]);
    }
  }
  return s;
}

void TerminalRenderer::put_cell(std::string& out, const TermCell& cell) {
  std::string sgr;
  auto add = [&](const std::string& p) {
    if (!sgr.empty()) sgr += ';';
    sgr += p;
  };
  const bool space = cell.ch == ' ';
  if (!space && (!pen_.blink_known || pen_.blink != cell.blink)) {
    add(cell.blink ? "5" : "25");
    pen_.blink = cell.blink;
    pen_.blink_known = true;
  }
  if (!space && (!pen_.fg_known || pen_.fg != cell.fg)) {
    add(colour(cell.fg, false));
    pen_.fg = cell.fg;
    pen_.fg_known = true;
  }
  if (!pen_.bg_known || pen_.bg != cell.bg) {
    add(colour(cell.bg, true));
    pen_.bg = cell.bg;
    pen_.bg_known = true;
  }
  if (!sgr.empty()) {
    out += ansi::kCsi;
    out += sgr;
    out += ansi::kSelectGraphicRendition;
  }
  cp437::append_utf8(out, cell.ch);
}

std::string TerminalRenderer::render(const Screen& s, int cols, int rows) {
  std::string out;
  if (cols != cols_ || rows != rows_) valid_ = false;
  if (cols < kViewCols || rows < kMinRows) {
    if (valid_ && showing_message_) return out;
    cols_ = cols;
    rows_ = rows;
    valid_ = true;
    showing_message_ = true;
    pen_ = Pen{};
    at_row_ = at_col_ = -1;
    shape_ = CursorShape::hidden;
    out += ansi::kResetAttributes;
    out += ansi::kHideCursor;
    out += ansi::kClearScreen;
    // Word-wrapped to the width, as far as the rows go; never into the last
    // cell, so that nothing can scroll.
    const std::string text = too_small_message(cols, rows);
    std::vector<std::string> lines;
    std::string line, word;
    int line_len = 0, word_len = 0;
    auto flush_word = [&] {
      if (word.empty()) return;
      if (line_len > 0 && line_len + 1 + word_len > std::max(cols - 1, 1)) {
        lines.push_back(line);
        line.clear();
        line_len = 0;
      }
      if (line_len > 0) {
        line += ' ';
        ++line_len;
      }
      line += word;
      line_len += word_len;
      word.clear();
      word_len = 0;
    };
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char ch = static_cast<unsigned char>(text[i]);
      if (ch == ' ') {
        flush_word();
        continue;
      }
      word += static_cast<char>(ch);
      if ((ch & 0xC0) != 0x80) ++word_len;
    }
    flush_word();
    if (!line.empty()) lines.push_back(line);
    for (size_t i = 0; i < lines.size() && static_cast<int>(i) < rows; ++i) {
      move_to(out, static_cast<int>(i), 0);
      out += lines[i];
    }
    return out;
  }
  if (!valid_) {
    cols_ = cols;
    rows_ = rows;
    valid_ = true;
    showing_message_ = false;
    out += ansi::kResetAttributes;
    out += ansi::kClearScreen;
    pen_ = Pen{};
    at_row_ = at_col_ = -1;
    shape_ = CursorShape::unknown;
    drawn_.clear();
  }
  const int view_rows = std::min(kViewRows, rows);
  const int top = first_view_row(s, rows) - 1;
  const int ox = (cols - kViewCols) / 2, oy = (rows - view_rows) / 2;
  const std::vector<TermCell> picture = compose_picture(s);
  const bool fresh = drawn_.empty();
  if (fresh) drawn_.resize(static_cast<size_t>(view_rows * kViewCols));
  for (int r = 0; r < view_rows; ++r)
    for (int c = 0; c < kViewCols; ++c) {
      const TermCell& want = picture[static_cast<size_t>((top + r) * kViewCols + c)];
      TermCell& have = drawn_[static_cast<size_t>(r * kViewCols + c)];
      if (!fresh && have == want) continue;
      const int tr = oy + r, tc = ox + c;
      if (at_row_ != tr || at_col_ != tc) {
        if (at_row_ == tr && at_col_ >= 0 && tc > at_col_) {
          out += ansi::kCsi;
          if (tc - at_col_ > 1) append_number(out, tc - at_col_);
          out += ansi::kCursorForward;
        } else {
          move_to(out, tr, tc);
        }
      }
      put_cell(out, want);
      have = want;
      at_row_ = tr;
      at_col_ = tc + 1;
      // The last column leaves the terminal in a pending wrap.
      if (at_col_ >= cols || maybe_wide(want.ch)) at_row_ = at_col_ = -1;
    }
  // The cursor: shown on the text screen where the PC shows it, as an
  // underline for a cursor of the bottom lines, as a block otherwise.
  const Cursor& cur = s.cursor();
  const int cur_view_row = cur.row - 1 - top;
  const bool visible =
      s.mode() == Mode::text && cur.visible && cur.start <= 7 && cur_view_row >= 0 && cur_view_row < view_rows;
  CursorShape shape = CursorShape::hidden;
  if (visible) shape = (cur.start >= 5 && cur.stop >= cur.start) ? CursorShape::underline : CursorShape::block;
  if (visible) {
    const int col = (cur.col - 1) * (s.width() == 40 ? 2 : 1);
    const int tr = oy + cur_view_row, tc = ox + std::min(col, kViewCols - 1);
    if (at_row_ != tr || at_col_ != tc) {
      move_to(out, tr, tc);
      at_row_ = tr;
      at_col_ = tc;
    }
  }
  if (shape != shape_) {
    if (shape == CursorShape::hidden) {
      out += ansi::kHideCursor;
    } else {
      // Blinking forms, as the PC's cursor blinks.
      out += shape == CursorShape::underline ? ansi::kBlinkingUnderlineCursor : ansi::kBlinkingBlockCursor;
      if (shape_ == CursorShape::hidden || shape_ == CursorShape::unknown) out += ansi::kShowCursor;
    }
    shape_ = shape;
  }
  return out;
}

}  // namespace vpc
