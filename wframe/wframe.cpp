// wframe: a page of text on the 80-column screen, then three overlapping
// coloured windows over it, each with its own text; Space between them.
#include "wframe/wframe.h"

#include <cstdint>
#include <optional>

#include "common/frame_text.h"
#include "common/module.h"
#include "common/protocol.h"

namespace lesson {
namespace {

struct Frame {
  explicit Frame(vpc::Machine& machine) : mod(machine) {}

  Module mod;
  LineBuffer text;
  long record_no = 0;
  // Window corners and colour are 16-bit integers: they are what the
  // clear-window routine is handed, and they move on from window to window.
  int16_t fill_colour = 2;
  int16_t top_row = 5;
  int16_t bottom_row = 12;
  int16_t left_col = 5;
  int16_t right_col = 50;
  int16_t text_row = 1;
  int16_t text_col = 1;
  int text_fg = 15;
  int text_bg = 0;

  // Reads the next block and steps past the record that ended it.
  void read_next(LineForm form) { record_no = read_block(mod, text, record_no, form) + 1; }

  // Lines are written whole: an 80-character page line fills its row, and a
  // window line keeps its trailing spaces in the window colour.
  void print_block() {
    mod.colours(text_fg, text_bg);
    for (int i = 1; i <= text.line_count(); ++i) {
      mod.at_hidden(text_row + i - 1, text_col);
      mod.put(text.line(i));
    }
  }

  void run() {
    mod.bind_record();
    mod.load_clear_window_routine();
    mod.run_pending_pause();
    mod.quit_check();

    record_no = mod.whole(mod.block.frame_first, "frame_first");
    vpc::Screen& screen = mod.m.screen;
    screen.set_text_mode(80);
    screen.set_pages(0, std::nullopt);
    screen.set_colours(15, 0, 0);
    screen.clear_screen();

    text_fg = 15;
    text_bg = 0;
    read_next(LineForm::pair_inclusive);
    print_block();

    for (int window_no = 1; window_no <= 3; ++window_no) {
      mod.clear_window(fill_colour, top_row, left_col, bottom_row, right_col);
      text_row = top_row;
      text_col = static_cast<int16_t>(left_col + 1);
      text_fg = 15;
      text_bg = fill_colour;
      fill_colour = static_cast<int16_t>(3 - fill_colour);
      read_next(LineForm::single);
      print_block();
      left_col = static_cast<int16_t>(left_col + 10);
      right_col = static_cast<int16_t>(right_col + 10);
      top_row = static_cast<int16_t>(top_row + 5);
      bottom_row = static_cast<int16_t>(bottom_row + 5);
      // After the third window the next program's pending pause holds the page.
      if (window_no != 3) mod.wait_space(true);
    }

    mod.colours(15, 0);
    mod.finish(mod.block.default_pause, kPromptPos80);
  }
};

}  // namespace

void run_wframe(vpc::Machine& machine) {
  Frame frame(machine);
  frame.run();
}

namespace {

constexpr LoadedFile kFiles[] = {kClearWindowRoutine};

}  // namespace

const ModuleProfile wframe_profile = {
    .name = "wframe", .run = run_wframe, .reads_lesson_file = true, .draws = true,
    .files = kFiles, .screen = text_screen, .check = check_wframe};

}  // namespace lesson
