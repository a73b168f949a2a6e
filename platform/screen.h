// The screen model of the virtual PC: four text pages of 25 rows, a 320 x 200
// four-colour graphics plane, colours and cursor. Colours stay PC numbers here
// (attribute bytes, 2-bit pixels); only front ends turn them into RGB.
//
// Contract for front ends: read the model between key waits (Keyboard asks the
// front end to show it before it blocks); never write to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vpc {

inline constexpr int kRows = 25;
inline constexpr int kMaxCols = 80;
inline constexpr int kPages = 4;
inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;
inline constexpr int kGraphicsCols = 40;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

using Page = std::array<std::array<Cell, kMaxCols>, kRows>;

enum class Mode { text, graphics };

struct Cursor {
  int row = 1;  // 1-based
  int col = 1;
  bool visible = true;
  int start = 6;  // scan lines of the cursor block; start above 7 hides it
  int stop = 7;
  bool pending_wrap = false;  // a character was written into the last column
  bool operator==(const Cursor&) const = default;
};

class Screen {
 public:
  using GraphicsCells = std::array<std::array<uint8_t, kGraphicsCols>, kRows>;

  // The whole model at one moment, as a state file keeps it: what state()
  // takes and restore() puts back.
  struct State {
    Mode mode = Mode::text;
    int width = 80;
    int active_page = 0;
    int visible_page = 0;
    int foreground = 7;
    int background = 0;
    int border = 0;
    Cursor cursor;
    std::array<Page, kPages> pages{};
    int graphics_background = 0;
    int graphics_palette = 1;
    uint8_t graphics_text_colour = 3;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kGraphicsWidth * kGraphicsHeight), 0);
    GraphicsCells graphics_cells{};
  };

  Screen();

  // ---- text screen ----
  // Selects the text screen with 40 or 80 columns. The pages are cleared only
  // when the mode or the width actually changes, as on the PC.
  void set_text_mode(int width);
  // Page that output goes to and page that is shown; either may be omitted.
  void set_pages(std::optional<int> active, std::optional<int> visible);
  // Foreground 0-31 (16 and up blink), background 0-15 (shown modulo 8),
  // border 0-15; an omitted argument keeps its value.
  void set_colours(std::optional<int> fg, std::optional<int> bg = std::nullopt,
                   std::optional<int> border = std::nullopt);
  // Fills the active page (or the graphics plane) with spaces in the current
  // background and homes the cursor.
  void clear_screen();
  void move_cursor(std::optional<int> row, std::optional<int> col = std::nullopt,
                   std::optional<int> visible = std::nullopt, std::optional<int> start = std::nullopt,
                   std::optional<int> stop = std::nullopt);
  // Writes every byte as its glyph (no control codes) at the cursor. After the
  // last column the cursor waits in a pending wrap; the next character goes to
  // column 1 of the next row. Text that would run past the last cell of row 25
  // is refused with "Illegal function call": the page never scrolls.
  void put_text(std::string_view text, bool newline = false);
  // Blanks a rectangle (1-based, corners included) to spaces on background
  // fill_colour (low three bits). Nothing else changes: colours, cursor and
  // pending wrap stay as they were. On the graphics screen the rectangle of
  // cells is cleared to colour 0.
  void clear_window(int fill_colour, int top_row, int left_col, int bottom_row, int right_col);

  // ---- graphics screen (graphics.cpp) ----
  void set_graphics_mode();
  // Background: any number, kept by its low five bits (graphics_background);
  // palette 0 or 1 by its low bit. An omitted argument keeps its value.
  void set_graphics_colours(std::optional<int> background, std::optional<int> palette);
  void draw_line(int x1, int y1, int x2, int y2, int colour);
  void fill_box(int x1, int y1, int x2, int y2, int colour);
  // Draws an image block (word width in bits, word height, packed 2-bit rows).
  // A block shorter than its header claims, or an image that does not lie
  // wholly on the screen, is "Illegal function call"; what names the block.
  void put_image(int x, int y, std::span<const uint8_t> image, std::string_view what = "image");
  // The graphics text colour byte (1-3 palette colours, 0 invisible).
  void set_graphics_text_colour(uint8_t value) { graphics_text_colour_ = value; }
  uint8_t graphics_text_colour() const { return graphics_text_colour_; }

  // ---- reading the model ----
  Mode mode() const { return mode_; }
  int width() const { return width_; }
  int active_page() const { return active_; }
  int visible_page() const { return visible_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  int border() const { return border_; }
  const Cursor& cursor() const { return cursor_; }
  const Page& page(int n) const { return pages_.at(static_cast<size_t>(n)); }
  const Cell& cell(int page, int row, int col) const;  // 1-based row and column
  // Text of a row of a page (1-based), as bytes.
  std::string row_text(int page, int row) const;
  // The graphics background as set, 0-31: bits 0-3 the colour of pixel value
  // 0, bit 4 the bright palette (see set_graphics_colours).
  int graphics_background() const { return graphics_background_; }
  int graphics_palette() const { return graphics_palette_; }
  uint8_t pixel(int x, int y) const { return pixels_[static_cast<size_t>(y * kGraphicsWidth + x)]; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // The character last drawn in each cell of the graphics screen (40 x 25).
  const GraphicsCells& graphics_cells() const { return gcells_; }
  uint8_t current_attr() const;

  // A snapshot of the whole model, and putting one back (a saved machine);
  // restored values are checked by the caller, the pixels must number
  // 320 x 200.
  State state() const;
  void restore(const State& state);
  const std::array<Page, kPages>& pages() const { return pages_; }

  // Bumped on every change, so that front ends redraw only when needed.
  uint64_t generation() const { return generation_; }

 private:
  void put_char(uint8_t ch);
  void draw_glyph(int row, int col, uint8_t ch);                                        // graphics.cpp
  void clear_cells_graphics(int top_row, int left_col, int bottom_row, int right_col);  // graphics.cpp
  void set_pixel(int x, int y, int colour);

  Mode mode_ = Mode::text;
  int width_ = 80;
  int active_ = 0;
  int visible_ = 0;
  int fg_ = 7;
  int bg_ = 0;
  int border_ = 0;
  Cursor cursor_;
  std::array<Page, kPages> pages_{};
  int graphics_background_ = 0;
  int graphics_palette_ = 1;
  uint8_t graphics_text_colour_ = 3;
  std::vector<uint8_t> pixels_;
  GraphicsCells gcells_{};
  uint64_t generation_ = 0;
};

}  // namespace vpc
