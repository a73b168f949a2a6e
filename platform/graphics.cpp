// The graphics side of the screen model: 320 x 200 pixels of colours 0-3.
// Colour 0 is the background colour; 1-3 come from the palette. Pixels stay
// colour numbers: a front end turns them into RGB.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "platform/font8x8.h"
#include "platform/screen.h"

namespace vpc {

void Screen::set_graphics_mode() {
  // Entering the mode clears the plane, as the PC's mode set does; staying in
  // it changes nothing.
  if (mode_ == Mode::graphics) return;
  mode_ = Mode::graphics;
  std::fill(pixels_.begin(), pixels_.end(), 0);
  for (auto& r : gcells_) r.fill(' ');
  active_ = 0;
  visible_ = 0;
  cursor_.row = 1;
  cursor_.col = 1;
  cursor_.pending_wrap = false;
  graphics_palette_ = 1;
  ++generation_;
}

void Screen::set_graphics_colours(std::optional<int> background, std::optional<int> palette) {
  // Any background number is taken, as the colour adapter's colour-select
  // register takes it: bits 0-3 are the background colour and bit 4 brightens
  // the three palette colours, so 19 is cyan with light cyan, light magenta and
  // white on it. Higher bits are dropped.
  if (background) graphics_background_ = *background & 31;
  if (palette) graphics_palette_ = *palette & 1;
  ++generation_;
}

void Screen::set_pixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return;
  pixels_[static_cast<size_t>(y * kGraphicsWidth + x)] = static_cast<uint8_t>(colour & 3);
}

void Screen::draw_line(int x1, int y1, int x2, int y2, int colour) {
  if (mode_ != Mode::graphics) fail(kIllegalFunctionCall, "a line needs the graphics screen");
  // Bresenham; points off the screen are clipped.
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    set_pixel(x, y, colour);
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  ++generation_;
}

void Screen::fill_box(int x1, int y1, int x2, int y2, int colour) {
  if (mode_ != Mode::graphics) fail(kIllegalFunctionCall, "a box needs the graphics screen");
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kGraphicsWidth - 1);
  y2 = std::min(y2, kGraphicsHeight - 1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) set_pixel(x, y, colour);
  ++generation_;
}

void Screen::put_image(int x, int y, std::span<const uint8_t> image, std::string_view what) {
  if (mode_ != Mode::graphics) fail(kIllegalFunctionCall, std::string(what) + " needs the graphics screen");
  if (image.size() < 4) fail(kIllegalFunctionCall, std::string(what) + " is shorter than its 4-byte header");
  const int width_bits = image[0] | (image[1] << 8);
  const int height = image[2] | (image[3] << 8);
  const int width = width_bits / 2;
  const size_t row_bytes = static_cast<size_t>((width_bits + 7) / 8);
  const size_t needed = 4 + row_bytes * static_cast<size_t>(height);
  if (needed > image.size()) {
    fail(kIllegalFunctionCall, std::string(what) + " claims " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels (" + std::to_string(needed) + " bytes) but holds " +
                                   std::to_string(image.size()) + " bytes");
  }
  if (x < 0 || y < 0 || x + width > kGraphicsWidth || y + height > kGraphicsHeight) {
    fail(kIllegalFunctionCall, std::string(what) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels at (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") does not fit on the screen");
  }
  // The PC's default put action: exclusive or with what is there.
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = image.data() + 4 + row_bytes * static_cast<size_t>(r);
    for (int c = 0; c < width; ++c) {
      const int bits = (row[c / 4] >> (6 - 2 * (c % 4))) & 3;
      const size_t at = static_cast<size_t>((y + r) * kGraphicsWidth + x + c);
      pixels_[at] = static_cast<uint8_t>(pixels_[at] ^ bits);
    }
  }
  ++generation_;
}

void Screen::draw_glyph(int row, int col, uint8_t ch) {
  // Each character repaints its whole cell: glyph pixels in the text colour,
  // the rest in colour 0. Text colours above 3 take their low two bits.
  const int colour = graphics_text_colour_ & 3;
  const auto& glyph = kFont8x8[ch];
  const int x0 = (col - 1) * 8, y0 = (row - 1) * 8;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) set_pixel(x0 + c, y0 + r, (glyph[static_cast<size_t>(r)] >> (7 - c)) & 1 ? colour : 0);
  gcells_[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)] = ch;
}

void Screen::clear_cells_graphics(int top_row, int left_col, int bottom_row, int right_col) {
  for (int r = top_row; r <= bottom_row; ++r)
    for (int c = left_col; c <= right_col; ++c) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) set_pixel((c - 1) * 8 + x, (r - 1) * 8 + y, 0);
      gcells_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] = ' ';
    }
}

}  // namespace vpc
