// The worksheet's help page on writing: built once per frame run on the hidden
// text page 2 from help.dat, shown behind F2 until Space.
#pragma once

#include <string>

#include "common/frame_text.h"
#include "common/module.h"

namespace lesson {

// Page 2 holds the help text; page 0 keeps the worksheet throughout.
inline constexpr int kHelpPage = 2;
inline constexpr int kHelpFirstRow = 4;
inline constexpr int kHelpCol = 4;
// Rows 4 to 24; row 25 carries the status text.
inline constexpr int kHelpMaxLines = 21;

class HelpPage {
 public:
  explicit HelpPage(Module& mod) : mod_(mod) {}

  // Reads the help text from data_drive + ":help.dat" (records 4 on, two
  // records a line) onto page 2, then opens the lesson file again as file 1
  // under lesson_path + "un3a.dat". Page 0 stays on view and is left active.
  //
  // The help is a convenience, so a fault in it never ends the worksheet:
  //   - help.dat that cannot be opened: the page says so in the help colours
  //     and the lesson file is opened again as usual;
  //   - help.dat that ends before its end marker: the text stops at the last
  //     record the file holds (records past the end are NUL bytes, never shown);
  //   - more than 21 lines: the page shows the first 21 (rows 4 to 24).
  void prepare_help_page();

  // Shows page 2 until Space; every other key, extended keys whole, is
  // swallowed. The cursor is hidden while the page is shown; then page 0
  // again, with the cursor at (cursor_row, cursor_col) and its visibility and
  // shape as they were.
  void show_help_page(int cursor_row, int cursor_col);

  // The lines on the page (after the cuts above), for tests and tools.
  const LineBuffer& help_lines() const { return lines_; }

 private:
  void read_help_text();

  Module& mod_;
  LineBuffer lines_;
};

}  // namespace lesson
