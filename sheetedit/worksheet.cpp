// The worksheet screen and the order in which the frame consumes its records.
#include "sheetedit/worksheet.h"

#include <string>

namespace lesson {
namespace {

// Code page 437 double-line box characters.
constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';
constexpr char kTopTee = '\xCB';
constexpr char kTopRight = '\xBB';
constexpr char kVertical = '\xBA';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomTee = '\xCA';
constexpr char kBottomRight = '\xBC';

// Three runs of 25 between four single characters make 79 columns, with the tees in columns 27 and
// 53, where the inner verticals stand.
std::string border(char left, char tee, char right) {
  const std::string run(kCellWidth, kHorizontal);
  return std::string(1, left) + run + tee + run + tee + run + right;
}

constexpr int kHeadingFg = 7;
constexpr int kHeadingBg = 1;
constexpr int kEntryRow = 15;
constexpr int kEntryCol = 5;
constexpr int kEntryWidth = 70;
constexpr int kTextRow = 20;
constexpr int kTextCol = 5;

}  // namespace

void Worksheet::read_text_block() { record_no = read_block(mod_, lines_, record_no, LineForm::pair_strict); }

void Worksheet::draw_worksheet_table() {
  const int frame_fg = mod_.whole(mod_.block.sheet_frame_fg, "sheet_frame_fg");
  const std::string bar(1, kVertical);
  mod_.colours(frame_fg, 0);
  mod_.at(kTableTopRow, 1);
  mod_.m.screen.put_text(border(kTopLeft, kTopTee, kTopRight), true);

  // The blanks and the word must add up to kCellWidth, as 7 + 10 + 8 does for OBJECTIVES;
  // otherwise the bars put after each heading miss columns 27 and 53. It leaves the heading
  // colours set, so the callers go back to frame_fg before each bar.
  auto heading = [&](int before, const char* word, int after) {
    mod_.colours(kHeadingFg, kHeadingBg);
    mod_.put(std::string(static_cast<size_t>(before), ' ') + word + std::string(static_cast<size_t>(after), ' '));
  };
  mod_.at(kTableHeadingRow, 2);
  heading(7, "OBJECTIVES", 8);
  mod_.colours(frame_fg, 0);
  mod_.put(bar);
  heading(8, "BENEFITS", 9);
  mod_.colours(frame_fg, 0);
  mod_.put(bar);
  heading(8, "FEATURES", 9);
  mod_.colours(frame_fg, 0);

  // The outer verticals run through the bottom row too; the bottom border is put afterwards so
  // that its corners replace them.
  for (int col : {79, 1}) {
    for (int r = kTableHeadingRow; r <= kTableBottomRow; ++r) {
      mod_.at(r, col);
      mod_.put(bar);
    }
  }
  mod_.at(kTableBottomRow, 1);
  mod_.put(border(kBottomLeft, kBottomTee, kBottomRight));
  for (int col : {27, 53}) {
    for (int r = kTableHeadingRow + 1; r < kTableBottomRow; ++r) {
      mod_.at(r, col);
      mod_.put(bar);
    }
  }

  const std::string blank(kCellWidth, ' ');
  auto blank_rows = [&](int bg, int first_row) {
    mod_.colours(0, bg);
    for (int r = first_row; r < first_row + 4; ++r) {
      for (int k = 0; k < 3; ++k) {
        mod_.at_hidden(r, kCellCols[k]);
        mod_.m.screen.put_text(blank, k == 2);
      }
    }
  };
  // Rows 6-9 take one colour and rows 10-13 the other. This has to come before
  // fill_worksheet_table, since the blanks would wipe the texts.
  blank_rows(mod_.whole(mod_.block.sheet_colour_c, "sheet_colour_c"), 6);
  blank_rows(mod_.whole(mod_.block.sheet_colour_b, "sheet_colour_b"), 10);
}

void Worksheet::fill_worksheet_table() {
  for (int b = 1; b <= 2; ++b) {
    mod_.colours(0, b == 1 ? kUpperTextBackground : kLowerTextBackground);
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j <= 3; ++j) {
        // The upper half (b = 1) fills rows 6-9 and the lower half rows 10-13, four records to a
        // cell. The 13th record, with b = 2 and k = j = 0, goes to row 10, column 2.
        mod_.at_hidden(4 * b + 2 + j, kCellCols[k]);
        mod_.read_record(record_no);
        // The cut at 22 leaves the last three columns of the cell in the background that
        // draw_worksheet_table gave them.
        mod_.put(mod_.record().substr(0, kCellTextLength));
        ++record_no;
      }
    }
  }
}

void Worksheet::run_worksheet_frame() {
  vpc::Screen& s = mod_.m.screen;
  s.set_text_mode(80);
  s.set_pages(0, 0);
  s.set_colours(std::nullopt, 0, 0);
  s.clear_screen();

  // Every block read leaves record_no at its end record; the step after it
  // passes over that record.
  record_no = mod_.whole(mod_.block.frame_first, "frame_first");
  read_text_block();  // A
  show_lines(mod_, lines_, 1, kTextCol);
  draw_worksheet_table();
  ++record_no;
  fill_worksheet_table();
  ++record_no;  // the record after the table contents is not read
  // Has to be ready before the first entry area, because the editor shares help_ and can open the
  // page from there on.
  help_.prepare_help_page();

  read_text_block();  // B
  editor_.edit_entry_area(lines_, kEntryRow, kEntryCol, kEntryWidth);

  ++record_no;
  read_text_block();  // C
  // Takes away block B and the help hint on row 24. The table and the entry rows above row 20
  // stay.
  mod_.clear_window(0, kTextRow, kTextCol, 25, 80);
  show_lines(mod_, lines_, kTextRow, kTextCol);

  ++record_no;
  read_text_block();  // D
  // Block C stays on the screen until Space. Reading block D into lines_ before the wait is
  // harmless, as C is already drawn.
  mod_.wait_space();
  editor_.edit_entry_area(lines_, kEntryRow, kEntryCol, kEntryWidth);

  ++record_no;
  read_text_block();  // E
  mod_.clear_window(0, kTextRow, kTextCol, 25, 80);
  show_lines(mod_, lines_, kTextRow, kTextCol);
}

}  // namespace lesson
