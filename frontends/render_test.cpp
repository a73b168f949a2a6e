// The renderer and the PNG writer: screen model to RGB dots, dots to a file
// that any PNG reader takes.
#include "frontends/render.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/font8x8.h"
#include "tests/testkit.h"

namespace {

using vpc::Screen;

TEST(RenderGraphics, PaletteColoursFollowTheBackgroundNumber) {
  struct Case {
    int background, palette;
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
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(f.at(638, 199), 0xAA00AAu);
  EXPECT_EQ(f.at(639, 199), 0xAA00AAu);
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
    s.move_cursor(2, 3, 0);
    s.put_text("A");
    const vpc::Frame f = vpc::render_screen(s);
    const int dot = width == 40 ? 2 : 1;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8 * dot; ++x) {
        const bool on = (vpc::kFont8x8['A'][static_cast<size_t>(y)] >> (7 - x / dot)) & 1;
        ASSERT_EQ(f.at(16 * dot + x, 8 + y), on ? 0xFFFF55u : 0x0000AAu) << width << " " << x << "," << y;
      }
    EXPECT_EQ(f.at(16 * dot - 1, 8), 0x000000u);
  }
}

TEST(RenderText, BlinkingTextAndTheCursor) {
  Screen s;
  s.set_colours(16 + 15, 4);
  s.put_text("\xDB ");  // a full block and a space, blinking
  s.move_cursor(1, 2, 1, 6, 7);
  EXPECT_EQ(vpc::render_screen(s, true).at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(vpc::render_screen(s, false).at(0, 0), 0xAA0000u);
  const vpc::Frame f = vpc::render_screen(s);
  EXPECT_EQ(f.at(8, 6), 0xFFFFFFu);  // the cursor's lines 6 and 7, in the cell's foreground
  EXPECT_EQ(f.at(8, 7), 0xFFFFFFu);
  EXPECT_EQ(f.at(8, 5), 0xAA0000u);
  EXPECT_EQ(vpc::render_screen(s, true, false).at(8, 6), 0xAA0000u);
  s.move_cursor(std::nullopt, std::nullopt, std::nullopt, 7, 1);  // split cursor: lines 7, 0 and 1
  const vpc::Frame g = vpc::render_screen(s);
  EXPECT_EQ(g.at(8, 0), 0xFFFFFFu);
  EXPECT_EQ(g.at(8, 1), 0xFFFFFFu);
  EXPECT_EQ(g.at(8, 2), 0xAA0000u);
  EXPECT_EQ(g.at(8, 7), 0xFFFFFFu);
}

// A reader of what write_png writes: chunks with their CRCs, one zlib stream
// of stored blocks with its Adler-32, filter 0 rows.
struct Png {
  int width = 0, height = 0;
  std::string raw;  // the filtered rows
};

uint32_t be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
                               static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]));
}

uint32_t crc32(const std::string& s, size_t from, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < from + n; ++i) {
    c ^= static_cast<uint8_t>(s[i]);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

Png read_png(const std::string& file) {
  Png png;
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string d = ss.str();
  EXPECT_EQ(d.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string z;
  std::string order;
  for (size_t at = 8; at + 12 <= d.size();) {
    const uint32_t n = be32(d, at);
    const std::string type = d.substr(at + 4, 4);
    EXPECT_EQ(be32(d, at + 8 + n), crc32(d, at + 4, n + 4)) << type;
    order += type + " ";
    if (type == "IHDR") {
      png.width = static_cast<int>(be32(d, at + 8));
      png.height = static_cast<int>(be32(d, at + 12));
      EXPECT_EQ(d.substr(at + 16, 5), std::string("\x08\x02\0\0\0", 5));
    }
    if (type == "IDAT") z += d.substr(at + 8, n);
    at += 12 + n;
  }
  EXPECT_EQ(order, "IHDR IDAT IEND ");
  EXPECT_EQ(z.substr(0, 2), "\x78\x01");
  size_t at = 2;
  for (bool last = false; !last && at + 5 <= z.size();) {
    last = z[at] & 1;
    EXPECT_EQ(z[at] & 6, 0);  // stored
    const size_t n = static_cast<uint8_t>(z[at + 1]) | static_cast<uint8_t>(z[at + 2]) << 8;
    const size_t nn = static_cast<uint8_t>(z[at + 3]) | static_cast<uint8_t>(z[at + 4]) << 8;
    EXPECT_EQ(n ^ nn, 0xFFFFu);
    png.raw += z.substr(at + 5, n);
    at += 5 + n;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : png.raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(be32(z, at), (b << 16) | a);
  EXPECT_EQ(at + 4, z.size());
  return png;
}

TEST(RenderPng, WritesEveryDotRowTwiceAsAValidFile) {
  testkit::TempDir dir;
  Screen s;
  s.set_graphics_mode();
  s.set_graphics_colours(19, std::nullopt);
  s.fill_box(0, 0, 0, 0, 3);
  s.fill_box(319, 199, 319, 199, 1);
  const std::string file = (dir.path() / "shot.png").string();
  vpc::write_png(vpc::render_screen(s), file);
  const Png png = read_png(file);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  const size_t stride = 640 * 3 + 1;
  ASSERT_EQ(png.raw.size(), stride * 400);
  auto rgb = [&](int x, int y) {
    const size_t at = static_cast<size_t>(y) * stride + 1 + static_cast<size_t>(x) * 3;
    return static_cast<uint32_t>(static_cast<uint8_t>(png.raw[at]) << 16 | static_cast<uint8_t>(png.raw[at + 1]) << 8 |
                                 static_cast<uint8_t>(png.raw[at + 2]));
  };
  for (int y = 0; y < 400; ++y) ASSERT_EQ(png.raw[static_cast<size_t>(y) * stride], '\0') << y;
  EXPECT_EQ(rgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb(1, 1), 0xFFFFFFu);
  EXPECT_EQ(rgb(2, 0), 0x00AAAAu);
  EXPECT_EQ(rgb(0, 2), 0x00AAAAu);
  EXPECT_EQ(rgb(639, 399), 0x55FFFFu);
  EXPECT_EQ(rgb(639, 398), 0x55FFFFu);
  EXPECT_EQ(rgb(639, 397), 0x00AAAAu);
}

TEST(RenderPng, AnUnwritablePathIsAnErrorNamingIt) {
  Screen s;
  try {
    vpc::write_png(vpc::render_screen(s), "/nonexistent-folder/shot.png");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/shot.png"), std::string::npos);
  }
}

}  // namespace
