// splitframe: two panels side by side in a frame of block characters, with
// titles above, headings and bodies inside and a bottom area below. Every
// text stands at a fixed record offset from frame_first.
#include "splitframe/splitframe.h"

#include <array>
#include <string>

#include "common/module.h"
#include "common/protocol.h"

namespace lesson {
namespace {

constexpr char kBlock = static_cast<char>(178);
constexpr int kLastColumn = 80;
// Code 228 + k selects colour_table(k).
constexpr unsigned kColourBase = 228;

struct Place {
  int row;
  int col;
  int width;  // the record's characters 2 to width are shown
};

struct Frame {
  explicit Frame(vpc::Machine& machine) : mod(machine) {}

  Module mod;
  // Entries 0 and 4 to 10 stay 0 (black); codes 232 to 238 so give black.
  std::array<int, 11> colour_table{};

  // Characters 2 to width of the record, one at a time. A space returns the
  // foreground to colour_table(3); a colour code switches it and shows as a
  // space. Codes above 238 would name entries past the end of the table: they
  // count as a plain space (back to colour_table(3)), so a slip in the lesson
  // text leaves the words readable.
  //
  // Nothing is written past column 80: a right-hand text of the bottom area
  // (39 characters from column 43) loses its last character rather than
  // spilling into column 1 of the next row, where it would stand before that
  // row's left-hand text. The cut character still sets the colour, so the
  // colour that runs on into the next text is the same as uncut.
  void show_record_part(int row, int col, int width) {
    mod.at(row, col);
    const std::string& rec = mod.record();
    for (int i = 2; i <= width; ++i) {
      const auto c = static_cast<unsigned char>(rec[static_cast<size_t>(i - 1)]);
      char shown = static_cast<char>(c);
      if (c == ' ' || c > kColourBase + 10) {
        mod.fg(colour_table[3]);
        shown = ' ';
      } else if (c > kColourBase) {
        mod.fg(colour_table[c - kColourBase]);
        shown = ' ';
      }
      if (col + (i - 2) <= kLastColumn) mod.put(std::string(1, shown));
    }
  }

  void block_run(int row, int col, int n) {
    mod.at(row, col);
    mod.put(std::string(static_cast<size_t>(n), kBlock));
  }

  void draw_frame() {
    for (int row = 3; row <= 18; ++row) {
      mod.m.screen.move_cursor(row, 1, 0, 0);
      mod.put(std::string(1, kBlock));
    }
    block_run(3, 1, 79);
    block_run(18, 1, 79);
    for (int row = 18; row >= 3; --row) block_run(row, 79, 1);
    block_run(7, 1, 79);
    for (int row = 3; row <= 18; ++row) block_run(row, 40, 1);
  }

  void run() {
    mod.bind_record();
    mod.run_pending_pause();
    mod.quit_check();

    // The clear comes first, in the colours the previous frame left; the
    // background is never set here.
    vpc::Screen& screen = mod.m.screen;
    screen.clear_screen();
    screen.set_text_mode(80);
    mod.fg(4);

    const int text_colour = mod.text_colour();
    colour_table[1] = text_colour;
    colour_table[2] = 14;
    colour_table[3] = 15;

    draw_frame();
    mod.fg(3);

    const long f = mod.whole(mod.block.frame_first, "frame_first");
    // clang-format off
    static constexpr std::array<Place, 18> kFixed = {{
        {1, 4, 40},  {1, 43, 22},  {5, 10, 22}, {5, 50, 22},  // titles, headings
        {9, 4, 34},  {10, 4, 34},  {11, 4, 34}, {12, 4, 34},  {13, 4, 34}, {14, 4, 34},  // left body
        {9, 43, 34}, {10, 43, 34}, {11, 43, 34}, {12, 43, 34}, {13, 43, 34}, {14, 43, 34},
        {15, 43, 34}, {16, 43, 34},  // right body
    }};
    // clang-format on
    long n = f;
    for (const Place& p : kFixed) {
      mod.read_record(n++);
      show_record_part(p.row, p.col, p.width);
    }

    // Bottom area: ">" opens the next row with a left-hand text; any other
    // record goes beside the last one, on the right.
    int row = 19;
    for (int k = 0; k < 6; ++k) {
      mod.read_record(n++);
      if (mod.record()[0] == '>') {
        ++row;
        show_record_part(row, 4, 40);
      } else {
        show_record_part(row, 43, 40);
      }
    }

    mod.finish(mod.block.default_pause, kPromptPos80);
  }
};

}  // namespace

void run_splitframe(vpc::Machine& machine) {
  Frame frame(machine);
  frame.run();
}

const ModuleProfile splitframe_profile = {
    .name = "splitframe", .run = run_splitframe, .reads_lesson_file = true, .draws = true,
    .files = {}, .screen = text_screen, .check = check_splitframe};

}  // namespace lesson
