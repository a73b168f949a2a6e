// tabledemo: the flow table of one objective, two benefits and four features
// joined by arrows; layout 1 with placeholder texts on a fresh screen, layout 2
// with a worked example and two blocks of the learner's own text over the old.
#include "tabledemo/tabledemo.h"

#include <array>
#include <optional>
#include <string>

#include "common/frame_check.h"
#include "common/frame_text.h"
#include "common/module.h"
#include "common/protocol.h"

namespace lesson {
namespace {

constexpr int kOriginRow = 3;
constexpr int kOriginCol = 7;
constexpr int kTextCol = 11;
constexpr const char* kHeading = "OBJECTIVES               BENEFITS                      FEATURES";

struct CellText {
  std::string line1, line2;
};

// The seven cells in drawing order. The texts are written whole, trailing
// spaces included: the arrows start right after a benefit's text.
struct Cells {
  CellText objective, benefit1, feature1a, feature1b, benefit2, feature2a, feature2b;
};

Cells placeholder_cells() {
  const std::string b10(10, ' ');
  const std::string b11(11, ' ');
  return {{"Objective 1", b11}, {"Benefit 1  ", b11}, {"Feature 1a ", b11}, {"Feature 1b ", b10},
          {"Benefit 2 ", b10},  {"Feature 2a", b10},  {"Feature 2b", b10}};
}

Cells worked_example_cells() {
  const std::string b10(10, ' ');
  const std::string b11(11, ' ');
  return {{"Simplify   ", "operations "},
          {"ease of installation,", "use and repair      "},
          {"portable   ", b11},
          {"modular    ", "parts     "},
          {"few breakdowns", b10},
          {"few moving", "parts     "},
          {"advanced technology", "of design "}};
}

enum class Direction { right, left, down, up };

class TableDemo {
 public:
  explicit TableDemo(vpc::Machine& machine) : mod_(machine), b_(mod_.block) {}

  [[noreturn]] void run() {
    mod_.bind_record();
    mod_.load_clear_window_routine();
    mod_.run_pending_pause();
    mod_.quit_check();

    text_colour_ = mod_.text_colour();
    const int layout = mod_.whole(b_.layout, "layout");
    if (layout == 1) {
      layout_1();
    } else if (layout == 2) {
      layout_2();
    }

    mod_.fg(15);
    mod_.finish(b_.default_pause, kPromptPos80);
  }

 private:
  void layout_1() {
    vpc::Screen& screen = mod_.m.screen;
    screen.set_text_mode(80);
    screen.set_pages(0, std::nullopt);
    screen.set_colours(text_colour_, 0, 0);
    screen.clear_screen();

    // The records as stored, end markers included, one a row from row 17;
    // rows past 25 are not on the screen, so their records are not shown.
    const long first = mod_.whole(b_.frame_first, "frame_first");
    const long last = mod_.whole(b_.frame_last, "frame_last");
    for (long n = first; n <= last && 17 + (n - first) <= vpc::kRows; ++n) {
      mod_.read_record(n);
      mod_.at(static_cast<int>(17 + (n - first)), 21);
      mod_.put(mod_.record());
    }

    cells_ = placeholder_cells();
    draw_table();
    mod_.wait_space();
    cells_.objective.line1 = "Objective 2";
    replace_objective();
  }

  void layout_2() {
    long record_no = mod_.whole(b_.frame_first, "frame_first");
    const long first_end = read_block(mod_, text_, record_no, LineForm::pair_strict);
    substitute_and_reflow(text_, b_, 1, 60);
    show_block(16);

    cells_ = worked_example_cells();
    replace_objective();

    record_no = first_end + 1;
    read_block(mod_, text_, record_no, LineForm::pair_strict);
    substitute_and_reflow(text_, b_, 1, 60);
    mod_.wait_space();
    show_block(19);
  }

  // Lines that would fall below row 25 are not shown: the page never scrolls.
  void show_block(int start_row) {
    mod_.fg(text_colour_);
    mod_.clear_window(0, static_cast<int16_t>(start_row), 1, 25, 80);
    for (int i = 1; i <= text_.line_count() && start_row + i - 1 <= vpc::kRows; ++i) {
      mod_.at(start_row + i - 1, kTextCol);
      mod_.put(text_.line(i).substr(0, 80 - kTextCol));
    }
  }

  // Blanks the rest of row 3 after the new objective text and rows 4 to 15,
  // then draws the whole table again.
  void replace_objective() {
    const int len = static_cast<int>(cells_.objective.line1.size());
    mod_.at(kOriginRow, kOriginCol + len);
    mod_.put(std::string(static_cast<size_t>(79 - len - kOriginCol), ' '));
    mod_.clear_window(0, 4, 1, 15, 80);
    draw_table();
  }

  void draw_cell(const CellText& cell, int colour, int row, int col) {
    mod_.fg(colour);
    mod_.at(row, col);
    mod_.put(cell.line1);
    mod_.at(row + 1, col);
    mod_.put(cell.line2);
  }

  void draw_table() {
    constexpr int r = kOriginRow;
    constexpr int c = kOriginCol;
    mod_.fg(text_colour_);
    mod_.at_hidden(1, c);
    mod_.put(kHeading);

    draw_cell(cells_.objective, 2, r, c);
    draw_arrow(Direction::right, r, c + len(cells_.objective) + 1, 24 - len(cells_.objective));
    draw_cell(cells_.benefit1, 12, r, c + 25);
    draw_arrow(Direction::right, r, c + 25 + len(cells_.benefit1), 30 - len(cells_.benefit1));
    draw_cell(cells_.feature1a, 12, r, c + 55);
    draw_arrow(Direction::down, r + 2, c + 60, 1);
    draw_cell(cells_.feature1b, 12, r + 3, c + 55);
    draw_arrow(Direction::left, r + 3, c + 54, 25);
    draw_arrow(Direction::down, r + 4, c + 30, 2);
    draw_cell(cells_.benefit2, 12, r + 6, c + 25);
    draw_arrow(Direction::right, r + 6, c + 25 + len(cells_.benefit2), 30 - len(cells_.benefit2));
    draw_cell(cells_.feature2a, 12, r + 6, c + 55);
    draw_arrow(Direction::down, r + 8, c + 60, 1);
    draw_cell(cells_.feature2b, 12, r + 9, c + 55);
    draw_arrow(Direction::down, r + 11, c + 60, 1);
    draw_arrow(Direction::left, r + 12, c + 60, 56);
    draw_arrow(Direction::up, r + 11, c + 5, 10);
  }

  static int len(const CellText& cell) { return static_cast<int>(cell.line1.size()); }

  // length - 1 shaft cells, then the head; a length of 1 is the head alone.
  void draw_arrow(Direction direction, int row, int col, int length) {
    static constexpr std::array<char, 4> kHeads = {26, 27, 25, 24};
    const auto d = static_cast<size_t>(direction);
    const bool across = direction == Direction::right || direction == Direction::left;
    const int step_row = direction == Direction::down ? 1 : direction == Direction::up ? -1 : 0;
    const int step_col = direction == Direction::right ? 1 : direction == Direction::left ? -1 : 0;
    mod_.fg(15);
    for (int i = 1; i < length; ++i) {
      mod_.at_hidden(row, col);
      mod_.put(across ? "-" : "|");
      row += step_row;
      col += step_col;
    }
    mod_.at_hidden(row, col);
    mod_.put(std::string(1, kHeads[d]));
  }

  Module mod_;
  SharedBlock& b_;
  LineBuffer text_;
  Cells cells_;
  int text_colour_ = 3;
};

}  // namespace

void run_tabledemo(vpc::Machine& machine) { TableDemo(machine).run(); }

namespace {

constexpr LoadedFile kFiles[] = {kClearWindowRoutine};
// Layout 1 sets up the 80-column screen; layout 2 writes below what the frame before left.
std::optional<ScreenKind> screen_after(const std::string& layout) {
  if (whole_number(layout) == 1) return ScreenKind::text80;
  return std::nullopt;
}

}  // namespace

const ModuleProfile tabledemo_profile = {
    .name = "tabledemo", .run = run_tabledemo, .reads_lesson_file = true, .draws = true,
    .files = kFiles, .screen = screen_after, .check = check_tabledemo};

}  // namespace lesson
