// The screen model as RGB dots.
#include "frontends/render.h"

#include <array>

#include "platform/font8x8.h"

namespace vpc {

// Indexed by PC colour number: bit 0 is blue, bit 1 green, bit 2 red, and bit 3 adds 0x55 to each
// part. Entry 6 breaks the pattern: it is brown, with its green halved.
const uint32_t kPalette16[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Value 0 is the background, values 1 to 3 come from the chosen palette. With background 19 and
// palette 1, value 0 is colour 19 & 15 = 3; value 2 is 5, made bright because 19 & 24 is not zero,
// so 13.
uint32_t graphics_rgb(const Screen& s, int value) {
  if (value == 0) return kPalette16[s.graphics_background() & 15];
  // The palette is bright when the background number has its intensity bit
  // (8-15) or the colour-select bit 4 (16-31, say 19).
  const int bright = (s.graphics_background() & 24) ? 8 : 0;
  static constexpr int kPaletteColours[2][3] = {{2, 4, 6}, {3, 5, 7}};
  const int base = kPaletteColours[s.graphics_palette() & 1][static_cast<unsigned>(value - 1) % 3u];
  return kPalette16[base + bright];
}

// False means that render_screen gives the same picture whatever its blink_on and show_cursor say.
// The tests here must therefore match the ones there.
bool screen_blinks(const Screen& s) {
  if (s.mode() != Mode::text) return false;
  const Cursor& c = s.cursor();
  if (c.visible && c.start <= 7) return true;
  const Page& page = s.page(s.visible_page());
  for (int r = 0; r < kRows; ++r)
    for (int col = 0; col < s.width(); ++col)
      if (page[static_cast<size_t>(r)][static_cast<size_t>(col)].attr & 0x80) return true;
  return false;
}

Frame render_screen(const Screen& s, bool blink_on, bool show_cursor) {
  Frame f;
  f.rgb.assign(static_cast<size_t>(f.width * f.height), 0);
  if (s.mode() == Mode::graphics) {
    std::array<uint32_t, 4> rgb{};
    // Looked up once for the frame, not for each of its dots.
    for (int v = 0; v < 4; ++v) rgb[static_cast<size_t>(v)] = graphics_rgb(s, v);
    for (int y = 0; y < kGraphicsHeight; ++y)
      for (int x = 0; x < kGraphicsWidth; ++x) {
        const uint32_t c = rgb[s.pixel(x, y) & 3];
        f.rgb[static_cast<size_t>(y * f.width + 2 * x)] = c;
        f.rgb[static_cast<size_t>(y * f.width + 2 * x + 1)] = c;
      }
    return f;
  }
  // Both widths fill the same 640 dots: 80 * 8 * 1 or 40 * 8 * 2.
  const int dot = s.width() == 40 ? 2 : 1;
  const Page& page = s.page(s.visible_page());
  const Cursor& cur = s.cursor();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < s.width(); ++c) {
      const Cell& cell = page[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const uint32_t fg = kPalette16[cell.attr & 15];
      // Only three bits of background, as bit 7 is the blink: 0x9E is colour 14 on colour 1,
      // blinking.
      const uint32_t bg = kPalette16[(cell.attr >> 4) & 7];
      const bool hide = (cell.attr & 0x80) && !blink_on;
      const auto& glyph = kFont8x8[cell.ch];
      const bool cursor_here = show_cursor && cur.visible && cur.start <= 7 && cur.row == r + 1 && cur.col == c + 1;
      for (int y = 0; y < 8; ++y) {
        const uint8_t bits = glyph[static_cast<size_t>(y)];
        // A stop line before the start line gives the split cursor.
        const bool cursor_line = cursor_here && (cur.start <= cur.stop ? (y >= cur.start && y <= cur.stop)
                                                                       : (y >= cur.start || y <= cur.stop));
        for (int x = 0; x < 8; ++x) {
          // The highest bit is the leftmost dot. The cursor comes first, so it stays solid over a
          // character that is blinked off.
          const bool on = cursor_line || (!hide && ((bits >> (7 - x)) & 1));
          const uint32_t colour = on ? fg : bg;
          for (int d = 0; d < dot; ++d)
            f.rgb[static_cast<size_t>((r * 8 + y) * f.width + (c * 8 + x) * dot + d)] = colour;
        }
      }
    }
  }
  return f;
}

}  // namespace vpc
