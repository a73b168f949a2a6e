// The screen model as RGB dots, and a PNG writer that needs no library.
#include "frontends/render.h"

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/font8x8.h"
#include "platform/host_file.h"

namespace vpc {

const uint32_t kPalette16[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

uint32_t graphics_rgb(const Screen& s, int value) {
  if (value == 0) return kPalette16[s.graphics_background() & 15];
  // The palette is bright when the background number has its intensity bit
  // (8-15) or the colour-select bit 4 (16-31, say 19).
  const int bright = (s.graphics_background() & 24) ? 8 : 0;
  static constexpr int kPaletteColours[2][3] = {{2, 4, 6}, {3, 5, 7}};
  const int base = kPaletteColours[s.graphics_palette() & 1][static_cast<unsigned>(value - 1) % 3u];
  return kPalette16[base + bright];
}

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
    for (int v = 0; v < 4; ++v) rgb[static_cast<size_t>(v)] = graphics_rgb(s, v);
    for (int y = 0; y < kGraphicsHeight; ++y)
      for (int x = 0; x < kGraphicsWidth; ++x) {
        const uint32_t c = rgb[s.pixel(x, y) & 3];
        f.rgb[static_cast<size_t>(y * f.width + 2 * x)] = c;
        f.rgb[static_cast<size_t>(y * f.width + 2 * x + 1)] = c;
      }
    return f;
  }
  const int dot = s.width() == 40 ? 2 : 1;
  const Page& page = s.page(s.visible_page());
  const Cursor& cur = s.cursor();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < s.width(); ++c) {
      const Cell& cell = page[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const uint32_t fg = kPalette16[cell.attr & 15];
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

namespace {

uint32_t crc_table_entry(uint32_t n) {
  for (int k = 0; k < 8; ++k) n = (n & 1) ? 0xEDB88320u ^ (n >> 1) : n >> 1;
  return n;
}

uint32_t crc32(const std::string& data, size_t from) {
  static std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) t[i] = crc_table_entry(i);
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < data.size(); ++i) c = table[(c ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out += type;
  out += data;
  put32(out, crc32(out, start));
}

}  // namespace

void write_png(const Frame& frame, const std::filesystem::path& file, int y_scale) {
  const int h = frame.height * y_scale;
  std::string raw;
  raw.reserve(static_cast<size_t>(h * (frame.width * 3 + 1)));
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t c = frame.at(x, y / y_scale);
      raw += static_cast<char>((c >> 16) & 0xFF);
      raw += static_cast<char>((c >> 8) & 0xFF);
      raw += static_cast<char>(c & 0xFF);
    }
  }
  // zlib stream of stored (uncompressed) deflate blocks: no library needed.
  std::string z = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  size_t pos = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  put32(z, (b << 16) | a);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<uint32_t>(frame.width));
  put32(ihdr, static_cast<uint32_t>(h));
  ihdr += '\x08';  // 8 bits per channel
  ihdr += '\x02';  // RGB
  ihdr += std::string("\0\0\0", 3);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  write_whole_file(file, png);
}

}  // namespace vpc
