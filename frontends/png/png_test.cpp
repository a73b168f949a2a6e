// PNG files through libpng: read back by libpng's own reader, the same dots
// as the renderer's frame, a palette image of the screen's colours, small.
#include "frontends/png/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testkit.h"

namespace {

using vpc::Screen;

// What libpng found in a file. palette and colours describe the file as stored, while rgb holds
// the dots after expansion, three bytes each with no padding between rows. at() packs them as
// 0xRRGGBB, the form the frame uses; in a 640-dot row, x 2 and y 1 start at byte (640 + 2) * 3 =
// 1926.
struct Read {
  png_uint_32 width = 0, height = 0;
  bool palette = false;
  unsigned colours = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
};

// Failures are recorded, not thrown. A file that cannot be opened gives a width of 0, so the
// caller's size check stops before at() can index an empty vector.
Read read_png(const std::filesystem::path& file) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  Read r;
  if (!png_image_begin_read_from_file(&img, file.c_str())) {
    ADD_FAILURE() << img.message;
    return r;
  }
  r.width = img.width;
  r.height = img.height;
  // Taken before format is overwritten below, since the request for RGB replaces the description
  // of the stored image.
  r.palette = img.format & PNG_FORMAT_FLAG_COLORMAP;
  r.colours = img.colormap_entries;
  img.format = PNG_FORMAT_RGB;
  // The size depends on the format, so it is computed after the change to RGB.
  r.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, r.rgb.data(), 0, nullptr)) ADD_FAILURE() << img.message;
  return r;
}

TEST(Png, TheFileHoldsTheFramesDotsEachRowTwiceInAPalette) {
  testkit::TempDir dir;
  struct Case {
    const char* name;
    void (*draw)(Screen&);
  } cases[] = {
      {"graphics",
       [](Screen& s) {
         s.set_graphics_mode();
         s.set_graphics_colours(19, std::nullopt);
         s.fill_box(0, 0, 0, 0, 3);
         s.fill_box(319, 199, 319, 199, 1);
         s.fill_box(100, 50, 200, 120, 2);
       }},
      {"text of every colour",
       [](Screen& s) {
         for (int fg = 0; fg < 32; ++fg) {
           s.set_colours(fg, fg % 8);
           // Columns run 1, 3, 5 up to 63, so the two characters of each colour never cover those
           // of another.
           s.move_cursor(1 + fg % 25, 1 + 2 * fg);
           s.put_text("\xdb\x01");
         }
       }},
      {"40 columns",
       [](Screen& s) {
         s.set_text_mode(40);
         // The two letters fill columns 39 and 40, the last two of the bottom row.
         s.move_cursor(25, 39);
         s.put_text("Hi");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    c.draw(s);
    const vpc::Frame frame = vpc::render_screen(s);
    const auto file = dir.path() / "shot.png";
    vpc::write_png(frame, file);
    const Read png = read_png(file);
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, 400u);
    EXPECT_TRUE(png.palette);
    EXPECT_LE(png.colours, 16u);
    int wrong = 0;
    // Rows y and y + 1 of an even y come from one frame row: 398 and 399 both from 199. Counting
    // the differences gives one failure, not up to 256,000.
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) wrong += png.at(x, y) != frame.at(x, y / 2);
    EXPECT_EQ(wrong, 0) << "dots that differ from the frame";
    // One byte a dot would be 256,000 bytes, so this fails if the compression is lost.
    EXPECT_LT(std::filesystem::file_size(file), 20000u);
  }
}

TEST(Png, AnUnwritablePathIsAnErrorNamingIt) {
  Screen s;
  try {
    vpc::write_png(vpc::render_screen(s), "/nonexistent-folder/shot.png");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/shot.png"), std::string::npos);
  }
}

}  // namespace
