// One PNG of a screen as `--png` and `lesson shots` write it: the renderer's
// frame, then the palette image through libpng, on a full text screen and on
// a graphics page; and the same written as a file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "frontends/png/png.h"
#include "frontends/render.h"
#include "tests/testkit.h"

namespace {

// Every cell in use: 25 rows of 80 characters of text in changing colours.
vpc::Screen full_text_screen() {
  vpc::Screen s;
  const std::string words = "Objectives, benefits and features: what the product does for its buyer. ";
  for (int r = 1; r <= 25; ++r) {
    s.set_colours(1 + r % 15, r % 8);
    s.move_cursor(r, 1);
    std::string row;
    while (row.size() < (r == 25 ? 79u : 80u)) row += words[(row.size() + static_cast<size_t>(r) * 7) % words.size()];
    s.put_text(row);
  }
  return s;
}

vpc::Screen graphics_page() {
  vpc::Screen s;
  s.set_graphics_mode();
  s.fill_box(0, 0, 319, 7, 1);
  s.fill_box(0, 192, 319, 199, 1);
  s.draw_line(0, 10, 319, 10, 2);
  s.draw_line(0, 12, 319, 12, 2);
  for (int r = 3; r <= 22; ++r) {
    s.move_cursor(r, 2);
    s.put_text("A graphics page of frame text, line " + std::to_string(r));
  }
  return s;
}

// Rendered and encoded: the PNG's own work.
void encode_one(benchmark::State& state, const vpc::Screen& s) {
  size_t bytes = 0;
  for (auto _ : state) bytes = vpc::encode_png(vpc::render_screen(s)).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PngTextScreen(benchmark::State& state) { encode_one(state, full_text_screen()); }
BENCHMARK(BM_PngTextScreen)->Unit(benchmark::kMillisecond);

void BM_PngGraphicsPage(benchmark::State& state) { encode_one(state, graphics_page()); }
BENCHMARK(BM_PngGraphicsPage)->Unit(benchmark::kMillisecond);

// And written as a file through the safe writer (temp file, flush to the
// disk, rename): what `--png` costs on this disk.
void BM_PngTextScreenFile(benchmark::State& state) {
  testkit::TempDir dir;
  const vpc::Screen s = full_text_screen();
  const auto file = dir.path() / "shot.png";
  for (auto _ : state) vpc::write_png(vpc::render_screen(s), file);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_PngTextScreenFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
