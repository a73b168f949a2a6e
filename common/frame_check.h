// The seam between `lesson check` and the modules' own checks: one frame of
// a lesson as its module will meet it (its parameters, the records of the
// lesson file, the screen the frame before left, the images, the learner
// data at its longest) and the shared checks every module's check builds on.
// Findings go out through the two sinks, which name the source lines.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/frame_text.h"
#include "common/module_profile.h"
#include "platform/block.h"
#include "platform/screen.h"

namespace lesson {

// One frame of the script, as the driver fills the block for it.
struct CheckedFrame {
  std::string layout;
  std::array<std::string, 5> args;  // frame_arg1..frame_arg5
  float default_pause = 1;
  float status_index = 0;
  float sheet_frame_fg = 15;
  float sheet_colour_b = 1;
  float sheet_colour_c = 1;
  long first = 0, last = 0;  // frame_first, frame_last
};

// A block of records as the programs' read_block reads it, with the record
// of each line.
struct CheckedBlock {
  std::vector<std::string> lines;
  std::vector<long> records;  // the first record of each line
  long end = 0;               // the record that ended the block
  bool marker = false;        // ended by an end marker (not by the bound)
  long start = 0;
};

// A frame the programs would stop at (a block past the line buffer): its
// check ends with the report.
struct FrameFails {
  long record;
  std::string message;
};

// The records of a record file as the programs read them: past the end, NULs.
class CheckedRecords : public RecordSource {
 public:
  CheckedRecords() = default;
  explicit CheckedRecords(std::vector<std::string> records) : recs_(std::move(records)) {}
  // A record file's bytes in 40-byte records, a short last one padded with blanks.
  static CheckedRecords from_bytes(const std::vector<uint8_t>& data);

  std::string at(long n) const;
  const std::string& read(long n) override { return current_ = at(n); }
  // read_block from start, bounded by last; a FrameFails where it reports.
  CheckedBlock read(long start, LineForm form, long last);

 private:
  std::vector<std::string> recs_;
  std::string current_;
};

class FrameCheck {
 public:
  // ---- the lesson ----
  std::filesystem::path dir;  // the lesson folder, where the data files lie
  vpc::TextList status_texts = vpc::TextList(10);
  CheckedRecords records;
  std::map<std::string, ImageSize> images;  // the image files the modules load that are sound, by name
  std::optional<ImageSize> logo;
  vpc::TextList longest = vpc::TextList(10);  // the substitution slots at their longest
  std::set<int> filled;                       // slots the personalisation modules have filled so far
  std::set<int> asked;                        // slots whose learner text the sign-in asks for
  std::set<int> slots_shown;                  // slots that some frame shows with their learner data
  // A finding at a record of the lesson (0: at the frame's script line).
  std::function<void(long record, const std::string& message, bool warning)> on_finding;
  // A finding in a data file.
  std::function<void(const std::string& file, const std::string& message)> on_file_finding;

  // ---- the frame under check ----
  CheckedFrame frame;
  ScreenKind screen = ScreenKind::text80;  // what the frame before left
  // The screen itself, as a learner walking through the lesson finds it at
  // the frame's start (row 25, with the prompt, aside); null when the walk did
  // not get here. before_frame names the frame that drew it.
  const vpc::Screen* screen_before = nullptr;
  std::string before_frame;

  void begin_frame(const CheckedFrame& f, ScreenKind before);
  long first() const { return frame.first; }
  long last() const { return frame.last; }
  CheckedBlock read(long start, LineForm form) { return records.read(start, form, last()); }

  void add(long record, const std::string& msg, bool warning = false) { on_finding(record, msg, warning); }
  void add_file(const std::string& file, const std::string& msg) { on_file_finding(file, msg); }

  // ---- shared checks ----
  // status_text(index) on row 25 in max_len characters.
  void status_text(float index_value, size_t max_len, const char* what);
  void block_lines(const CheckedBlock& b, size_t max, const std::string& what, const std::string& where_text);
  void widths(const CheckedBlock& b, size_t shown, const std::string& what);
  // A block that runs to the frame's end leaves the blocks after it empty: said once a frame.
  void ends(const CheckedBlock& b, const std::string& what, bool more_follow);
  void markers_shown_as_written(const CheckedBlock& b);
  void slots_filled(const CheckedBlock& b);
  // The block with the learner data at its longest put in and reflowed.
  CheckedBlock substituted(CheckedBlock b, int margin, int width);
  void image_at(int x, int y, const ImageSize& img, long record, const std::string& what);
  // A frame that clears a window (cells from top_row, left_col to row 25,
  // right_col; on the graphics screen, pixels from x0, y0 to the bottom right)
  // and draws only there: what the screen before showed across the window's
  // edge is cut (a breach for a question window, a warning for a graphics
  // box); on the text screen, whole things outside the window stay in view, a
  // warning. Nothing without the screen before.
  void window_over_screen(int top_row, int left_col, int right_col, const std::string& what);
  void box_over_graphics(int x0, int y0, const std::string& what);
  // A block to be reflowed (the learner data at its longest is put in here)
  // against the reflow's margin: a line that takes carried text after first
  // margin - 1 characters that are not blanks is garbled (a breach); a
  // paragraph whose lines, its wrapped text among them, do not all start in
  // one column steps sideways (a warning). Wrapped text starts in column
  // margin + 1.
  void wrap_indents(CheckedBlock b, int margin, int width);
  // The module reads nothing past record `end`: text after it up to the
  // frame's end is never shown (a warning; the frame still plays).
  void unread_after(long end, const std::string& why);

 private:
  struct Window {
    int x0, y0, x1, y1;  // inclusive, in cells or pixels
  };
  void over_screen(const Window& w, bool pixels, const std::string& what, bool cut_warns);
  bool ended_ = false;
};

// Blanks and NULs off the end.
std::string rtrim_blanks(std::string s);
// Non-blank text past the first `shown` characters.
bool text_cut(const std::string& line, size_t shown);
// A shared-block text as the modules read it as a whole number (capped, never a report).
int whole_number(const std::string& text);
// "3 lines", "1 line".
std::string plural(size_t n, const char* one);

}  // namespace lesson
