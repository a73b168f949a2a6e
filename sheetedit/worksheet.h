// The worksheet frame: introduction, the OBJECTIVES / BENEFITS / FEATURES
// table with its worked example, two entry areas with the instructions and
// comments between them, and the help page behind F2.
#pragma once

#include "common/frame_text.h"
#include "common/module.h"
#include "sheetedit/help_page.h"
#include "sheetedit/line_editor.h"

namespace lesson {

// Table geometry: three cells of 25 columns between double-line borders.
inline constexpr int kTableTopRow = 4;
inline constexpr int kTableHeadingRow = 5;
inline constexpr int kTableBottomRow = 14;
inline constexpr int kCellWidth = 25;
// Only the first 22 characters of a table record are shown.
inline constexpr int kCellTextLength = 22;
inline constexpr int kCellCols[3] = {2, 28, 54};
// The written cell texts keep these backgrounds whatever the cells' own are.
inline constexpr int kUpperTextBackground = 6;
inline constexpr int kLowerTextBackground = 3;

class Worksheet {
 public:
  explicit Worksheet(Module& mod) : mod_(mod), help_(mod), editor_(mod, help_) {}

  // The frame, between the quit check and the return.
  void run_worksheet_frame();
  void draw_worksheet_table();
  // Reads the 24 table records from record_no on, column by column.
  void fill_worksheet_table();

  // The number of the next lesson record to read.
  long record_no = 0;

 private:
  // Reads a text block from record_no and leaves record_no at the record
  // that ended it: the caller steps past it.
  void read_text_block();

  Module& mod_;
  LineBuffer lines_;
  HelpPage help_;
  LineEditor editor_;
};

}  // namespace lesson
