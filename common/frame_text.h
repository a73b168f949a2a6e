// Frame text from the lesson file: blocks of records read into the line
// buffer, the "&" substitution of the learner's data, and the reflow.
#pragma once

#include <string>
#include <vector>

#include "common/module.h"

namespace lesson {

// The line buffer holds 85 lines. A block, or a reflow, that needs more is a
// faulty frame: the report "Subscript out of range" naming the block's first
// record, rather than a frame that silently loses its end.
inline constexpr int kMaxLines = 85;
// Substitution never makes a line longer than this (the PC's longest string);
// a marker whose slot would grow the line further stays as it is written, and
// the search goes on after it. This bounds a slot that names itself, directly
// or through other slots, so no learner text can crash a lesson.
inline constexpr size_t kMaxLineLength = 255;

enum class LineForm {
  single,          // one record a line; bound: record number <= frame_last
  pair_strict,     // two records a line; bound: first record < frame_last
  pair_inclusive,  // two records a line; bound: first record <= frame_last
};

struct LineBuffer {
  std::vector<std::string> lines;  // lines[0] is line 1
  long first_record = 0;           // where read_block began; names the block in reports
  // What read_block found, for tools that name a line by its record: the
  // first record of each line read (a reflow leaves it behind), and whether
  // an end marker ended the block rather than the frame's bound.
  std::vector<long> line_records;
  bool ended_at_marker = false;
  int line_count() const { return static_cast<int>(lines.size()); }
  const std::string& line(int i) const { return lines.at(static_cast<size_t>(i - 1)); }
};

// The bound of a block: may record n, the first record of a line, still be
// read under frame_last = last? (yesnoq, which shows each record as it reads
// it, keeps the same bound.)
bool within_block(long n, long last, LineForm form);

// Where read_block takes its records from: a program's file 1 through its
// record buffer, or the compiled records of a lesson that `lesson check`
// reads the way the programs will.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The 40 characters of record n, valid until the next read.
  virtual const std::string& read(long n) = 0;
};

// Reads one block from record start into buffer (filled anew) and returns the
// number of the record that ended it (an end marker, or the first record past
// the bound last). More than 85 lines is the report "Subscript out of range".
long read_block(RecordSource& records, long last, LineBuffer& buffer, long start, LineForm form);
// The same from the program's file 1, bounded by frame_last.
long read_block(Module& mod, LineBuffer& buffer, long start, LineForm form);

// Is c a break character: the space or a code above 228.
inline bool is_break(unsigned char c) { return c == ' ' || c > 228; }

// The full substitution of every line, then the reflow with margin m (at
// least 1) and width w (at least 1; anything less is "Illegal function call").
void substitute_and_reflow(LineBuffer& buffer, const SharedBlock& block, int wrap_margin, int wrap_width);
// The two halves, for tests and tools.
// "&d" becomes subst(d); the search resumes one past the "&", so a slot's own
// markers are expanded too. An "&" that is a line's last character stays (it
// has no character to test).
std::string substitute_line(std::string line, const vpc::TextList& subst);
// A character missing at position m or m + 1 of the next line (a line shorter
// than that) counts as a break character. first_record only names the block
// when the reflow would pass 85 lines.
void reflow(std::vector<std::string>& lines, int wrap_margin, int wrap_width, long first_record = 0);
// yesnoq's substitution of one record: the first "&" and the character after
// it become subst(d), d that character's digit value or 0.
std::string simple_substitute(const std::string& record, const vpc::TextList& subst);

// Writes lines 1..line_count from (row, col), each cut to 80 - col characters
// (75 at column 5: up to column 79), with no line end and the cursor's
// visibility and shape unchanged.
// show_lines first sets text_colour on background 0.
void show_lines(Module& mod, const LineBuffer& buffer, int row, int col);
void show_lines_as_is(Module& mod, const LineBuffer& buffer, int row, int col);

}  // namespace lesson
