// The entry area and its line editor.
#include "sheetedit/line_editor.h"

#include "platform/keyboard.h"

namespace lesson {
namespace {

// Runs the four-line entry area and the one-line editor beneath it. edit_entry_area draws the
// fields, instructions and hint, then calls edit_field row by row; edit_field polls for keys and
// hands each to character_step or extended_step until Enter clears editing_. The steps share the
// field text, the cursor column and the insert flag, all set afresh for each line. The field text
// keeps exactly width_ characters, with "_" for an empty place, so every edit that adds or removes
// one must make up for it.
std::string build_allowed_chars() {
  std::string s = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";
  s += "0123456789";
  for (int code : {33, 64, 35, 36, 37,  94, 38, 42, 40, 41, 45, 43, 61,  123, 91, 125,
                   93, 58, 59, 39, 126, 96, 63, 47, 62, 46, 60, 44, 124, 92,  34}) {
    s += static_cast<char>(code);
  }
  return s;
}

constexpr int kTabStop = 8;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;

}  // namespace

const std::string& allowed_chars() {
  static const std::string chars = build_allowed_chars();
  return chars;
}

void LineEditor::edit_entry_area(const LineBuffer& instructions, int row, int col, int width) {
  mod_.colours(15, 0);
  mod_.clear_window(0, static_cast<int16_t>(row), 1, 25, 80);
  for (int r = row; r <= row + 3; ++r) {
    mod_.at_hidden(r, col);
    mod_.put(std::string(static_cast<size_t>(width), '_'));
  }
  show_lines(mod_, instructions, row + 5, col);
  // show_lines may leave another foreground behind, so the colour is set again for the hint and
  // the lines below.
  mod_.fg(15);
  const std::string hint = kHelpHint;
  mod_.at(24, 79 - static_cast<int>(hint.size()));
  mod_.put(hint);

  for (int r = row; r <= row + 3; ++r) {
    std::string text;
    for (;;) {
      text = edit_field(r, col, width, allowed_chars(), 15, 0);
      // edit_field leaves the underscores on the screen; writing the returned text over them turns
      // them into blanks.
      mod_.at(r, col);
      mod_.put(text);
      const size_t end = text.find_last_not_of(' ');
      text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
      // The first line must not stay empty: it is offered again.
      if (!text.empty() || r != row) break;
    }
    if (text.empty()) {
      // With row 15 and an empty line at 16, rows 17 and 18 are blanked; an empty fourth line
      // leaves nothing to do.
      for (int below = r + 1; below <= row + 3; ++below) {
        mod_.at(below, 1);
        mod_.put(std::string(79, ' '));
      }
      return;
    }
  }
}

std::string LineEditor::edit_field(int row, int col, int width, const std::string& allowed, int fg, int bg) {
  vpc::Screen& s = mod_.m.screen;
  row_ = row;
  col_ = col;
  width_ = width;
  allowed_ = allowed;
  insert_mode_ = false;
  mod_.colours(fg, bg);
  cursor_row_ = row;
  cursor_col_ = col;

  field_text_.assign(static_cast<size_t>(width), '_');
  mod_.at(row, col);
  mod_.put(field_text_);

  // Empty texts make the function keys arrive as 0 plus their scan code.
  for (int n = 1; n <= 10; ++n) mod_.m.keyboard.set_key_text(n, "");
  mod_.m.discard_keys();

  editing_ = true;
  s.move_cursor(std::nullopt, std::nullopt, 1, kOverwriteCursorStart, kCursorStop);
  while (editing_) {
    s.move_cursor(cursor_row_, cursor_col_, 1);
    // An empty result means no key is waiting, and the loop simply asks again.
    const std::string key = mod_.m.poll_key();
    if (key.empty()) continue;
    if (key.size() == 2) {
      extended_step(static_cast<unsigned char>(key[1]));
    } else {
      character_step(key[0]);
    }
  }

  // The underscores are replaced in a copy, so field_text_ keeps them after the return.
  std::string text = field_text_;
  for (char& c : text)
    if (c == '_') c = ' ';
  s.move_cursor(std::nullopt, std::nullopt, 0);
  return text;
}

void LineEditor::character_step(char k) {
  const int code = static_cast<unsigned char>(k);
  mod_.block.key_code = static_cast<float>(code);
  if (code == kBackspace) {
    // The column may drop to col_ - 1 here; delete_at_cursor takes that as Backspace at the first
    // place, beeps and puts it back.
    --cursor_col_;
    delete_at_cursor();
    return;
  }
  if (code == kEnter) {
    editing_ = false;
    return;
  }
  if (code == kTab) {
    // Stops are multiples of 8 in screen columns, not in the field: 5 goes to 8, 8 to 16, and 72
    // would give 80 but is held at the last column.
    cursor_col_ = cursor_col_ + kTabStop - (cursor_col_ % kTabStop);
    if (cursor_col_ > last_col()) cursor_col_ = last_col();
    return;
  }
  if (allowed_.find(k) == std::string::npos) return;
  if (insert_mode_) {
    insert_at_cursor(k);
    return;
  }
  field_text_[position() - 1] = k;
  mod_.put(std::string(1, k));
  ++cursor_col_;
  if (cursor_col_ > last_col()) cursor_col_ = last_col();
}

void LineEditor::extended_step(unsigned char scan) {
  mod_.block.key_code = static_cast<float>(scan);
  vpc::Screen& s = mod_.m.screen;
  switch (scan) {
    case vpc::scan::F2:
      help_.show_help_page(cursor_row_, cursor_col_);
      break;
    case vpc::scan::Left:
      if (cursor_col_ > col_) --cursor_col_;
      break;
    case vpc::scan::Right:
      if (cursor_col_ < last_col()) ++cursor_col_;
      break;
    case vpc::scan::Ins:
      insert_mode_ = !insert_mode_;
      s.move_cursor(std::nullopt, std::nullopt, std::nullopt, insert_mode_ ? kInsertCursorStart : kOverwriteCursorStart,
                    kCursorStop);
      break;
    case vpc::scan::Del:
      delete_at_cursor();
      break;
    default:  // F1 and every other extended key: nothing
      break;
  }
}

void LineEditor::redraw_field() {
  // This hides the cursor, so callers must show it again after the redraw.
  mod_.at_hidden(row_, col_);
  mod_.put(field_text_);
}

void LineEditor::delete_at_cursor() {
  if (cursor_col_ < col_) {
    // Backspace at the first column.
    mod_.m.beep();
    cursor_col_ = col_;
    mod_.m.screen.move_cursor(cursor_row_, cursor_col_, 1);
    return;
  }
  const size_t p = position();
  // With "abcd" and p = 2, "a" and "cd" are joined and the "_" at the end restores the width. At
  // the last place substr(p) is empty, which is still a valid call.
  field_text_ = field_text_.substr(0, p - 1) + field_text_.substr(p) + "_";
  redraw_field();
  mod_.m.screen.move_cursor(cursor_row_, cursor_col_, 1);
}

void LineEditor::insert_at_cursor(char k) {
  const size_t p = position();
  // Keeps p - 1 characters, adds k and takes width_ - p more, so the last one falls off. At the
  // last place none follow and k replaces what stood there.
  field_text_ = field_text_.substr(0, p - 1) + k + field_text_.substr(p - 1, static_cast<size_t>(width_) - p);
  redraw_field();
  ++cursor_col_;
  if (cursor_col_ > last_col()) cursor_col_ = last_col();
  mod_.m.screen.move_cursor(cursor_row_, cursor_col_, 1);
}

}  // namespace lesson
