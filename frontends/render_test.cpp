// The renderer: screen model to RGB dots, exact to the dot.
#include "frontends/render.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/font8x8.h"
#include "tests/testkit.h"

namespace {

using vpc::Screen;

TEST(RenderGraphics, PaletteColoursFollowTheBackgroundNumber) {
  struct Case {
    int background, palette;
    // Expected colours for pixel values 0 to 3. Value 0 is the background, taken from the low four
    // bits of its number: 19 is 16 + 3, so colour 3 with bit 4 set.
    std::array<uint32_t, 4> rgb;
  } cases[] = {
      {0, 1, {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},  {1, 1, {0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
      {8, 1, {0x555555, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},   // intensity bit: bright palette
      {19, 1, {0x00AAAA, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},  // cyan, bit 4: bright palette
      {0, 0, {0x000000, 0x00AA00, 0xAA0000, 0xAA5500}},  {16, 0, {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}},
  };
  for (const Case& c : cases) {
    Screen s;
    s.set_graphics_mode();
    s.set_graphics_colours(c.background, c.palette);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(vpc::graphics_rgb(s, v), c.rgb[static_cast<size_t>(v)]) << c.background;
  }
}

TEST(RenderGraphics, EveryPixelIsTwoDotsWide) {
  Screen s;
  s.set_graphics_mode();
  s.set_graphics_colours(1, 1);
  s.fill_box(319, 199, 319, 199, 2);
  s.fill_box(5, 0, 5, 0, 3);
  const vpc::Frame f = vpc::render_screen(s);
  // Asserted before any dot is read, because at() indexes the vector without a bounds check.
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(f.at(638, 199), 0xAA00AAu);
  EXPECT_EQ(f.at(639, 199), 0xAA00AAu);
  // Dot 637 belongs to pixel 318, which was not filled.
  EXPECT_EQ(f.at(637, 199), 0x0000AAu);
  EXPECT_EQ(f.at(10, 0), 0xAAAAAAu);
  EXPECT_EQ(f.at(11, 0), 0xAAAAAAu);
  EXPECT_EQ(f.at(9, 0), 0x0000AAu);
  EXPECT_EQ(f.at(12, 0), 0x0000AAu);
}

TEST(RenderText, CellsShowGlyphInForegroundOnBackground) {
  for (int width : {80, 40}) {
    Screen s;
    s.set_text_mode(width);
    s.set_colours(14, 1);
    // Row and column count from 1, so the cell's top left dot is (16, 8) at 80 columns and (32, 8)
    // at 40.
    s.move_cursor(2, 3, 0);
    s.put_text("A");
    const vpc::Frame f = vpc::render_screen(s);
    const int dot = width == 40 ? 2 : 1;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8 * dot; ++x) {
        // Bit 7 is the leftmost font pixel. At 40 columns x / dot maps two dots to one bit: x = 5
        // gives pixel 2, a shift by 5.
        const bool on = (vpc::kFont8x8['A'][static_cast<size_t>(y)] >> (7 - x / dot)) & 1;
        ASSERT_EQ(f.at(16 * dot + x, 8 + y), on ? 0xFFFF55u : 0x0000AAu) << width << " " << x << "," << y;
      }
    // The neighbouring cell was never written, so it stays black despite set_colours.
    EXPECT_EQ(f.at(16 * dot - 1, 8), 0x000000u);
  }
}

TEST(RenderText, BlinkingTextAndTheCursor) {
  Screen s;
  // Adding 16 to foreground 15 makes the text blink: white on red.
  s.set_colours(16 + 15, 4);
  s.put_text("\xDB ");  // a full block and a space, blinking
  // The cursor stands on the space, which has no glyph dots, so white there can only be the
  // cursor.
  s.move_cursor(1, 2, 1, 6, 7);
  EXPECT_EQ(vpc::render_screen(s, true).at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(vpc::render_screen(s, false).at(0, 0), 0xAA0000u);
  const vpc::Frame f = vpc::render_screen(s);
  EXPECT_EQ(f.at(8, 6), 0xFFFFFFu);  // the cursor's lines 6 and 7, in the cell's foreground
  EXPECT_EQ(f.at(8, 7), 0xFFFFFFu);
  EXPECT_EQ(f.at(8, 5), 0xAA0000u);
  EXPECT_EQ(vpc::render_screen(s, true, false).at(8, 6), 0xAA0000u);
  // Row, column and visibility are left as they were, so the checks stay at x = 8.
  s.move_cursor(std::nullopt, std::nullopt, std::nullopt, 7, 1);  // split cursor: lines 7, 0 and 1
  const vpc::Frame g = vpc::render_screen(s);
  EXPECT_EQ(g.at(8, 0), 0xFFFFFFu);
  EXPECT_EQ(g.at(8, 1), 0xFFFFFFu);
  EXPECT_EQ(g.at(8, 2), 0xAA0000u);
  EXPECT_EQ(g.at(8, 7), 0xFFFFFFu);
}

}  // namespace
