// The screen model as terminal output: a pure renderer that keeps the cells it
// drew last and returns only the bytes that bring the terminal up to date.
//
// The picture is 80 x 25 terminal cells. The 80-column text screen is drawn
// cell for cell; the 40-column screen doubles each cell; the graphics screen is
// drawn in half blocks (each cell 4 x 8 pixels, an upper and a lower colour),
// with the characters written on it shown as text, each at its own cell's
// column. A terminal of 24 rows shows what the learner must act on: the row
// of a visible cursor when it is row 1 or row 25 (a line being edited), else
// rows 2-25 while row 25 has text on it (the prompt, a status line), else
// rows 1-24. The view depends only on what the screen holds, so it moves only
// when a prompt or a status line comes or goes, not on every key. A larger
// terminal gets the picture centred; a smaller one than 80 x 24 gets a
// message instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace vpc {

inline constexpr int kViewCols = 80;
inline constexpr int kMinRows = 24;

enum class ColourDepth { ansi16, indexed256, truecolor };

// The colours a terminal can show, from $TERM and $COLORTERM (either may be null).
ColourDepth colour_depth_from_env(const char* term, const char* colorterm);

struct TermCell {
  char32_t ch = ' ';
  uint32_t fg = 0;  // 0xRRGGBB
  uint32_t bg = 0;
  bool blink = false;
  bool operator==(const TermCell&) const = default;
};

// The 80 x 25 picture of a screen in terminal cells, row by row.
std::vector<TermCell> compose_picture(const Screen& screen);

// The screen row shown at the top of a terminal with rows rows (1 or 2), by
// the rule above.
int first_view_row(const Screen& screen, int rows);

// "The lesson needs a terminal of at least 80 × 24; this one is W × H."
std::string too_small_message(int cols, int rows);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(ColourDepth depth = ColourDepth::ansi16) : depth_(depth) {}

  // The bytes that turn what the terminal (cols x rows) shows now into the
  // screen: nothing when nothing changed, only the changed cells otherwise,
  // everything after a change of size or invalidate().
  std::string render(const Screen& screen, int cols, int rows);
  // The terminal was disturbed (cleared, resumed): redraw everything next time.
  void invalidate() { valid_ = false; }

  // Sequences that put a terminal back as it was (colours, cursor shape and
  // visibility); the caller adds leaving the alternate screen.
  static const char* reset_sequence();

 private:
  // What the terminal's SGR state is known to be.
  struct Pen {
    bool fg_known = false, bg_known = false, blink_known = false;
    uint32_t fg = 0, bg = 0;
    bool blink = false;
  };
  enum class CursorShape { unknown, hidden, underline, block };

  void put_cell(std::string& out, const TermCell& cell);
  std::string colour(uint32_t rgb, bool background) const;

  ColourDepth depth_;
  bool valid_ = false;
  bool showing_message_ = false;
  int cols_ = 0, rows_ = 0;
  std::vector<TermCell> drawn_;  // what the view shows, view row by view row
  Pen pen_;
  int at_row_ = -1, at_col_ = -1;  // where the terminal's cursor is (0-based), -1 when unknown
  CursorShape shape_ = CursorShape::unknown;
};

}  // namespace vpc
