// The graphics plane of the screen model: lines, boxes, image blocks, glyph
// cells and the colour settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/font8x8.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace {

using vpc::Screen;

// Draws on a Screen, then reads the pixel plane and the character cells back. The helper below
// gives a cleared screen already in graphics mode, and the loops over case tables make a new one
// for each case so that pixel counts do not add up. Counting the non-zero pixels of the whole
// plane catches stray pixels as well as missing ones, while checks of single pixels and cells pin
// down the place. Refusals are compared by their PlatformError text.
Screen graphics() {
  Screen s;
  s.set_graphics_mode();
  return s;
}

int count_set(const Screen& s) {
  int n = 0;
  for (uint8_t p : s.pixels()) n += p != 0;
  return n;
}

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const vpc::PlatformError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(GraphicsLine, EndPointsAreDrawnAndTheLineHasNoGaps) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{10, 10, 319, 10}, {12, 12, 12, 199}, {0, 0, 319, 199}, {319, 0, 0, 199},
               {5, 7, 9, 40},     {40, 9, 7, 5},     {3, 3, 3, 3}};
  for (const Case& c : cases) {
    Screen s = graphics();
    s.draw_line(c.x1, c.y1, c.x2, c.y2, 2);
    EXPECT_EQ(s.pixel(c.x1, c.y1), 2);
    EXPECT_EQ(s.pixel(c.x2, c.y2), 2);
    // One pixel per step along the longer axis, each next to the one before.
    const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    // From (5, 7) to (9, 40) the longer axis takes 33 steps, so 34 pixels are set; an extra or a
    // skipped pixel changes the count.
    EXPECT_EQ(count_set(s), steps + 1) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    const int lo = std::min(c.y1, c.y2), hi = std::max(c.y1, c.y2);
    for (int y = lo; y <= hi; ++y) {
      bool any = false;
      for (int x = 0; x < vpc::kGraphicsWidth; ++x) any = any || s.pixel(x, y);
      EXPECT_TRUE(any) << "row " << y;
    }
  }
}

TEST(GraphicsLine, PointsOffTheScreenAreClipped) {
  Screen s = graphics();
  s.draw_line(-10, 5, 10, 5, 1);
  s.draw_line(300, 190, 400, 190, 3);
  EXPECT_EQ(count_set(s), 11 + 20);
  EXPECT_EQ(s.pixel(0, 5), 1);
  EXPECT_EQ(s.pixel(319, 190), 3);
}

TEST(GraphicsBox, FillsCornersIncludedClippedInAnyOrder) {
  Screen s = graphics();
  // The corners come in reverse and partly off the screen: ordered and clipped, the box runs from
  // 0 to 3 on both axes, 4 x 4 = 16 pixels.
  s.fill_box(3, 3, -5, -5, 1);
  EXPECT_EQ(count_set(s), 16);
  EXPECT_EQ(s.pixel(3, 3), 1);
  EXPECT_EQ(s.pixel(0, 0), 1);
  s.fill_box(310, 195, 400, 300, 2);
  EXPECT_EQ(count_set(s), 16 + 10 * 5);
  s.fill_box(320, 0, 330, 10, 3);  // wholly off the screen: nothing
  EXPECT_EQ(count_set(s), 16 + 50);
}

TEST(GraphicsScreen, DrawingNeedsTheGraphicsScreen) {
  Screen s;
  EXPECT_NE(error_of([&] { s.draw_line(0, 0, 1, 1, 1); }).find("Illegal function call"), std::string::npos);
  EXPECT_NE(error_of([&] { s.fill_box(0, 0, 1, 1, 1); }).find("Illegal function call"), std::string::npos);
  // A well-formed 1 x 1 image, so that the missing graphics mode is the one reason left to refuse
  // it.
  const std::vector<uint8_t> img = {2, 0, 1, 0, 0x40};
  EXPECT_NE(error_of([&] { s.put_image(0, 0, img, "logo_image"); }).find("logo_image"), std::string::npos);
}

// Rows of 2-bit pixels, the leftmost in the high bits, each row padded to a
// byte; the image is combined with the screen by exclusive or.
TEST(GraphicsImage, UnpacksRowsAndCombinesByExclusiveOr) {
  Screen s = graphics();
  // 3 x 2 pixels (6 bits a row, one byte): row 0 = 1 2 3, row 1 = 3 0 1.
  const std::vector<uint8_t> img = {6, 0, 2, 0, 0b01101111, 0b11000111};
  // On colour 0 an exclusive or would look like a plain copy; on colour 1 the two differ.
  s.fill_box(0, 0, 319, 199, 1);
  s.put_image(100, 50, img);
  // The unused low bits of both bytes are 11, so a padding pixel drawn by mistake would turn 1
  // into 2.
  const int want[2][4] = {{1 ^ 1, 1 ^ 2, 1 ^ 3, 1}, {1 ^ 3, 1, 1 ^ 1, 1}};  // the padding pixel is not drawn
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(s.pixel(100 + c, 50 + r), want[r][c]) << r << "," << c;
  EXPECT_EQ(s.pixel(99, 50), 1);
  EXPECT_EQ(s.pixel(100, 52), 1);
  s.put_image(100, 50, img);  // twice is nothing
  EXPECT_EQ(count_set(s), vpc::kGraphicsWidth * vpc::kGraphicsHeight);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s.pixel(100 + c, 50), 1);
}

TEST(GraphicsImage, ImageAtTheScreenEdgeFits) {
  Screen s = graphics();
  const std::vector<uint8_t> img = {8, 0, 1, 0, 0xFF};  // 4 x 1 of colour 3
  // 316 + 4 = 320 and 199 + 1 = 200: touching the right and bottom edges exactly is allowed.
  s.put_image(316, 199, img);
  EXPECT_EQ(s.pixel(316, 199), 3);
  EXPECT_EQ(s.pixel(319, 199), 3);
  const std::vector<uint8_t> empty = {0, 0, 0, 0};
  s.put_image(0, 0, empty);
  EXPECT_EQ(count_set(s), 4);
}

// In the second case 8 bits make one byte a row, so two rows and the header need 6 bytes. The huge
// claim is 65535 rows of 8192 bytes, which the size arithmetic still holds. 317 + 4 = 321 is one
// column too far.
TEST(GraphicsImage, MalformedOrOffScreenBlocksAreRefusedByName) {
  struct Case {
    std::vector<uint8_t> image;
    int x, y;
    const char* words;
  } cases[] = {
      {{8, 0, 1}, 0, 0, "shorter than its 4-byte header"},
      {{8, 0, 2, 0, 0xFF}, 0, 0, "(6 bytes) but holds 5 bytes"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0}, 0, 0, "but holds 5 bytes"},  // a huge claim, no overflow
      {{8, 0, 1, 0, 0xFF}, 317, 0, "4 x 1 pixels at (317, 0) does not fit"},
      {{8, 0, 2, 0, 0xFF, 0xFF}, 0, 199, "does not fit"},
      {{8, 0, 1, 0, 0xFF}, -1, 0, "does not fit"},
      {{8, 0, 1, 0, 0xFF}, 0, -1, "does not fit"},
  };
  for (const Case& c : cases) {
    Screen s = graphics();
    const std::string e = error_of([&] { s.put_image(c.x, c.y, c.image, "A:ZEBI.scr"); });
    EXPECT_EQ(e.rfind("Illegal function call: A:ZEBI.scr", 0), 0u) << e;
    EXPECT_NE(e.find(c.words), std::string::npos) << e;
    // The checks come before the first pixel is changed, so a refused image leaves nothing half
    // drawn.
    EXPECT_EQ(count_set(s), 0) << e;
  }
}

// Rows and columns count from 1: cell (3, 40) covers x 312 to 319 and y 16 to 23. The set tells
// which colours occur, not where.
std::set<int> cell_colours(const Screen& s, int r, int c) {
  std::set<int> out;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) out.insert(s.pixel(8 * (c - 1) + x, 8 * (r - 1) + y));
  return out;
}

// A character repaints its whole cell: glyph pixels in the text colour (its
// low two bits), every other pixel in colour 0.
TEST(GraphicsText, GlyphRepaintsItsCellInTheTextColour) {
  struct Case {
    int colour;
    std::set<int> pixels;
  } cases[] = {{2, {0, 2}}, {3, {0, 3}}, {27, {0, 3}}, {5, {0, 1}}, {4, {0}}, {0, {0}}};
  for (const Case& c : cases) {
    Screen s = graphics();
    s.fill_box(0, 0, 319, 199, 1);
    s.set_graphics_text_colour(static_cast<uint8_t>(c.colour));
    s.move_cursor(3, 40);
    s.put_text("A");
    EXPECT_EQ(cell_colours(s, 3, 40), c.pixels) << c.colour;
    EXPECT_EQ(cell_colours(s, 3, 39), std::set<int>{1});
    // Indices count from 0 here. The cell keeps its character even for colours 4 and 0, whose
    // glyphs cannot be seen.
    EXPECT_EQ(s.graphics_cells()[2][39], 'A');
    EXPECT_EQ(s.row_text(0, 3).substr(39), "A");
  }
  // The glyph is the font's own.
  Screen s = graphics();
  s.put_text("A");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(s.pixel(x, y), (vpc::kFont8x8['A'][static_cast<size_t>(y)] >> (7 - x)) & 1 ? 3 : 0);
}

TEST(GraphicsText, TextColourByteIsWrittenOnlyAtItsAddress) {
  vpc::Machine m;
  m.poke(vpc::kTextColourAddress, 2);
  EXPECT_EQ(m.screen.graphics_text_colour(), 2);
  for (long address : {0L, 77L, 79L, 65535L}) {
    try {
      m.poke(address, 1);
      ADD_FAILURE() << address;
    } catch (const vpc::PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find("address " + std::to_string(address)), std::string::npos) << e.what();
    }
  }
  // The refused pokes carried 1, so the 2 written first must still stand.
  EXPECT_EQ(m.screen.graphics_text_colour(), 2);
}

// The wanted colours fit one rule: of the low four bits, 0 stays 0 and 1 to 15 run through 1, 2, 3
// in turn, so 4 and 7 give 1, and 31 gives 3 as 15 does. Setting the graphics text colour directly
// differs: there 4 draws in colour 0.
TEST(GraphicsText, TextScreenForegroundPicksAPaletteColour) {
  struct Case {
    int fg, colour;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 1}, {7, 1}, {14, 2}, {15, 3}, {31, 3}};
  for (const Case& c : cases) {
    Screen s = graphics();
    s.set_colours(c.fg);
    EXPECT_EQ(s.graphics_text_colour(), c.colour) << c.fg;
  }
}

TEST(GraphicsText, ClearWindowClearsCellsToColourZero) {
  Screen s = graphics();
  s.fill_box(0, 0, 319, 199, 3);
  s.move_cursor(2, 2);
  s.put_text("xy");
  s.clear_window(5, 2, 2, 3, 39);
  EXPECT_EQ(cell_colours(s, 2, 2), std::set<int>{0});
  EXPECT_EQ(cell_colours(s, 3, 39), std::set<int>{0});
  EXPECT_EQ(cell_colours(s, 2, 1), std::set<int>{3});
  EXPECT_EQ(cell_colours(s, 4, 2), std::set<int>{3});
  EXPECT_EQ(cell_colours(s, 2, 40), std::set<int>{3});
  EXPECT_EQ(s.row_text(0, 2).substr(0, 4), "    ");
  // Rows 2 to 3 and columns 2 to 39 are 2 x 38 cells of 64 pixels, 4864 in all, which leaves 59136
  // in colour 3.
  EXPECT_EQ(count_set(s), 320 * 200 - 2 * 38 * 64);
}

TEST(GraphicsMode, EnteringClearsStayingKeeps) {
  Screen s;
  s.put_text("text");
  s.set_graphics_mode();
  EXPECT_EQ(s.mode(), vpc::Mode::graphics);
  EXPECT_EQ(s.graphics_palette(), 1);
  EXPECT_EQ(s.row_text(0, 1), std::string(40, ' '));
  s.fill_box(0, 100, 9, 109, 2);
  s.put_text("ab");
  s.set_graphics_mode();
  EXPECT_EQ(s.pixel(0, 100), 2);
  EXPECT_EQ(s.row_text(0, 1).substr(0, 2), "ab");
  // Staying in the mode kept box and text; leaving it for text mode makes the next call a real
  // entry, which clears both.
  s.set_text_mode(40);
  s.set_graphics_mode();
  EXPECT_EQ(count_set(s), 0);
  EXPECT_EQ(s.row_text(0, 1), std::string(40, ' '));
}

// 35 is 100011 in binary and its low five bits leave 3; -1 has all bits set and leaves 31.
TEST(GraphicsColours, BackgroundKeepsFiveBitsPaletteOneBit) {
  struct Case {
    int background, kept;
  } cases[] = {{0, 0}, {1, 1}, {8, 8}, {15, 15}, {19, 19}, {35, 3}, {-1, 31}};
  for (const Case& c : cases) {
    Screen s = graphics();
    s.set_graphics_colours(c.background, 0);
    EXPECT_EQ(s.graphics_background(), c.kept) << c.background;
    EXPECT_EQ(s.graphics_palette(), 0);
  }
  Screen s = graphics();
  s.set_graphics_colours(6, 3);
  // An absent value leaves its setting alone: background 6 and palette 3 & 1 = 1 stay, and the
  // next call changes just the background.
  s.set_graphics_colours(std::nullopt, std::nullopt);
  s.set_graphics_colours(2, std::nullopt);  // the background alone
  EXPECT_EQ(s.graphics_background(), 2);
  EXPECT_EQ(s.graphics_palette(), 1);
}

}  // namespace
