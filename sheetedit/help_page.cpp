// The help page: help.dat read into page 2 while the lesson file is closed for
// a moment, and the F2 view of it.
#include "sheetedit/help_page.h"

#include <algorithm>

#include "platform/error.h"

namespace lesson {
namespace {

constexpr long kHelpFirstRecord = 4;

// Holds frame_last at a lower bound while the help text is read, and puts the
// driver's value back however the reading ends.
class BoundGuard {
 public:
  BoundGuard(float& field, float bound) : field_(field), saved_(field) { field_ = bound; }
  ~BoundGuard() { field_ = saved_; }
  BoundGuard(const BoundGuard&) = delete;
  BoundGuard& operator=(const BoundGuard&) = delete;

 private:
  float& field_;
  float saved_;
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void HelpPage::read_help_text() {
  // Records past the end of a short help.dat read as NUL bytes: the text ends
  // with the last record the file holds, so the bound for the first record of
  // a pair is at most one past it (pairs start below the bound).
  // Only 21 lines fit on the page, so no pair past the 21st is read: a long
  // help text is cut there instead of overflowing the line buffer.
  const long count = mod_.m.file1()->record_count();
  const long last = mod_.whole(mod_.block.frame_last, "frame_last");
  const long page_end = kHelpFirstRecord + 2L * kHelpMaxLines;
  const long bound = std::min({last, count + 1, page_end});
  {
    BoundGuard guard(mod_.block.frame_last, static_cast<float>(bound));
    read_block(mod_, lines_, kHelpFirstRecord, LineForm::pair_strict);
  }
  // A last pair whose second record lies past the end keeps only its first.
  if (lines_.line_count() > 0) {
    const long second = kHelpFirstRecord + 2L * (lines_.line_count() - 1) + 1;
    if (second > count) {
      std::string& tail = lines_.lines.back();
      tail.resize(tail.size() - static_cast<size_t>(kRecordLength));
    }
  }
}

void HelpPage::prepare_help_page() {
  vpc::Screen& s = mod_.m.screen;
  s.set_text_mode(80);
  s.set_pages(kHelpPage, 0);
  mod_.colours(14, 4);
  s.clear_screen();
  lines_.lines.clear();

  mod_.m.close_records();
  const std::string help_name = mod_.block.data_drive + ":" + kHelpFile;
  bool opened = false;
  // The one report a program handles itself: without help.dat the learner
  // still has the worksheet, so the page says what is missing instead.
  try {
    mod_.m.open_records(help_name, kRecordLength);
    opened = true;
  } catch (const vpc::PlatformError& e) {
    const std::string why = e.what();
    const bool missing = starts_with(why, vpc::kFileNotFound) || starts_with(why, vpc::kPathNotFound);
    lines_.lines.push_back("Help is not available: " + help_name +
                           (missing ? " was not found." : " could not be opened."));
  }
  if (opened) {
    read_help_text();
    mod_.m.close_records();
  }
  mod_.m.open_records(mod_.block.lesson_path + kRecordFile, kRecordLength);

  if (lines_.line_count() > kHelpMaxLines) lines_.lines.resize(kHelpMaxLines);
  show_lines_as_is(mod_, lines_, kHelpFirstRow, kHelpCol);
  const std::string& status = mod_.block.status(mod_.whole(mod_.block.status_index, "status_index"));
  mod_.at(25, 79 - static_cast<int>(status.size()));
  mod_.put(status);
  s.set_pages(0, 0);
}

void HelpPage::show_help_page(int cursor_row, int cursor_col) {
  vpc::Screen& s = mod_.m.screen;
  // The cursor is the entry line's: it is kept out of the help text while the
  // page is shown and comes back as it was.
  const bool cursor_visible = s.cursor().visible;
  s.set_pages(kHelpPage, kHelpPage);
  s.move_cursor(std::nullopt, std::nullopt, 0);
  mod_.m.discard_keys();
  for (;;) {
    const char c = mod_.m.wait_key();
    if (c == ' ') break;
    // An extended key comes as 0 and then its scan code; the scan code is
    // swallowed with it, so that a key whose scan code is 32 never closes
    // the page as Space would.
    if (c == '\0') mod_.m.wait_key();
  }
  s.set_pages(0, 0);
  s.move_cursor(cursor_row, cursor_col, cursor_visible ? 1 : 0);
}

}  // namespace lesson
