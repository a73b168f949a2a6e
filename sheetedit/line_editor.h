// The worksheet's entry areas: four lines a learner types under the
// instructions, each with a small one-line editor (insert and overwrite, tab
// stops, deletion, help behind F2).
#pragma once

#include <string>

#include "common/frame_text.h"
#include "common/module.h"
#include "sheetedit/help_page.h"

namespace lesson {

// The characters a learner may type: printable ASCII but "_", which marks a
// place that holds nothing yet. Letters and space, digits, signs, in this order.
const std::string& allowed_chars();
inline constexpr const char* kHelpHint = "F2 = Help on writing";

// Cursor shapes (first and last scan line).
inline constexpr int kOverwriteCursorStart = 6;
inline constexpr int kInsertCursorStart = 1;
inline constexpr int kCursorStop = 7;

class LineEditor {
 public:
  LineEditor(Module& mod, HelpPage& help) : mod_(mod), help_(help) {}

  // Four entry lines at rows row..row+3 with the instructions shown from
  // row + 5 and the help hint on row 24. The first line must not stay empty;
  // an empty later line ends the area and blanks the entry rows below it.
  void edit_entry_area(const LineBuffer& instructions, int row, int col, int width);

  // Edits one line of width characters at (row, col) in fg on bg until Enter;
  // returns it with every "_" turned into a blank. Sets key_code for every key.
  std::string edit_field(int row, int col, int width, const std::string& allowed, int fg, int bg);

  // The state of the line last edited (for tests).
  const std::string& field_text() const { return field_text_; }
  int cursor_col() const { return cursor_col_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  void character_step(char k);
  void extended_step(unsigned char scan);
  void delete_at_cursor();
  void insert_at_cursor(char k);
  void redraw_field();
  int last_col() const { return col_ + width_ - 1; }
  // 1-based position of the cursor in field_text.
  size_t position() const { return static_cast<size_t>(cursor_col_ - col_ + 1); }

  Module& mod_;
  HelpPage& help_;
  int row_ = 0;
  int col_ = 0;
  int width_ = 0;
  std::string allowed_;
  std::string field_text_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool insert_mode_ = false;
  bool editing_ = false;
};

}  // namespace lesson
