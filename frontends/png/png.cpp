// PNG files of the rendered screen through libpng: palette, filters, compression.
#include "frontends/png/png.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_file.h"

namespace vpc {
namespace {

// The frame as palette indices, one per dot, and the palette in order of
// first use.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<png_color> palette;
};

Indexed to_indexed(const Frame& frame) {
  Indexed img;
  img.width = frame.width;
  img.height = frame.height;
  img.pixels.resize(frame.rgb.size());
  // A small open hash: a frame has sixteen colours at most, and 512 slots
  // keep every probe short.
  std::vector<uint32_t> colours;
  constexpr uint32_t kSlots = 512, kEmpty = 0xFFFFFFFFu;  // no 0xRRGGBB is kEmpty
  std::vector<uint32_t> slot_colour(kSlots, kEmpty);
  std::vector<uint8_t> slot_index(kSlots);
  auto index_of = [&](uint32_t c) {
    uint32_t h = (c * 2654435761u) >> 23;
    while (slot_colour[h] != c) {
      if (slot_colour[h] == kEmpty) {
        if (colours.size() == 256) throw std::logic_error("a frame of more than 256 colours");
        slot_colour[h] = c;
        slot_index[h] = static_cast<uint8_t>(colours.size());
        colours.push_back(c);
        break;
      }
      h = (h + 1) % kSlots;
    }
    return slot_index[h];
  };
  for (size_t i = 0; i < frame.rgb.size(); ++i) img.pixels[i] = index_of(frame.rgb[i]);
  for (uint32_t c : colours)
    img.palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  return img;
}

void on_error(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void no_flush(png_structp) {}

// libpng reports its errors by longjmp: nothing here has a destructor that
// the jump would skip. Returns false with *why.
bool encode(std::string* out, const Indexed& img, int y_scale, std::string* why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, on_error, on_warning);
  if (!png) return *why = "out of memory", false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (why->empty()) *why = "out of memory";
    return false;
  }
  png_set_write_fn(png, out, append, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height * y_scale), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, img.palette.data(), static_cast<int>(img.palette.size()));
  // A screen is runs of few colours and rows that repeat (every dot row is
  // written twice, glyph rows recur): "up" turns a repeated row into zeros.
  // Measured on a full text screen, level 3 halves level 1's size (11 KB
  // against 22 KB) in about the same time; level 6 takes twice as long.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 3);
  png_set_check_for_invalid_index(png, 0);  // every index is in the palette by construction
  png_write_info(png, info);
  for (int y = 0; y < img.height; ++y) {
    auto row = const_cast<png_bytep>(&img.pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width)]);
    for (int k = 0; k < y_scale; ++k) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encode_png(const Frame& frame, int y_scale) {
  std::string png, why;
  if (!encode(&png, to_indexed(frame), y_scale, &why)) throw std::runtime_error("PNG: " + why);
  return png;
}

void write_png(const Frame& frame, const std::filesystem::path& file, int y_scale) {
  const std::string png = encode_png(frame, y_scale);
  // The one safe writer: a temp file beside it, renamed over it once whole.
  write_whole_file(file, png);
}

}  // namespace vpc
