// Frame text from the lesson file: blocks of records read into the line
// buffer, the "&" substitution of the learner's data, and the reflow.
#pragma once

#include <string>
#include <vector>

#include "common/module.h"

namespace lesson {

inline constexpr int kMaxLines = 85;
// Substitution never makes a line longer than this (the PC's longest string);
// markers that would grow it further stay as they are written. This bounds a
// slot that names itself, directly or through other slots.
inline constexpr size_t kMaxLineLength = 255;

enum class LineForm {
  single,          // one record a line; bound: record number <= frame_last
  pair_strict,     // two records a line; bound: first record < frame_last
  pair_inclusive,  // two records a line; bound: first record <= frame_last
};

struct LineBuffer {
  std::vector<std::string> lines;  // lines[0] is line 1
  int line_count() const { return static_cast<int>(lines.size()); }
  const std::string& line(int i) const { return lines.at(static_cast<size_t>(i - 1)); }
};

// Reads one block from record start into buffer (filled anew) and returns the
// number of the record that ended it (an end marker, or the first record past
// the bound). More than 85 lines is the report "Subscript out of range".
long read_block(Module& mod, LineBuffer& buffer, long start, LineForm form);

// Is c a break character: the space or a code above 228.
inline bool is_break(unsigned char c) { return c == ' ' || c > 228; }

// The full substitution of every line, then the reflow with margin m (at
// least 1) and width w.
void substitute_and_reflow(LineBuffer& buffer, const SharedBlock& block, int wrap_margin, int wrap_width);
// The two halves, for tests and tools.
std::string substitute_line(std::string line, const vpc::TextList& subst);
void reflow(std::vector<std::string>& lines, int wrap_margin, int wrap_width);
// yesnoq's substitution of one record: the first "&" and the character after
// it become subst(d), d that character's digit value or 0.
std::string simple_substitute(const std::string& record, const vpc::TextList& subst);

// Writes lines 1..line_count from (row, col), each cut to 80 - col characters.
// show_lines first sets text_colour on background 0.
void show_lines(Module& mod, const LineBuffer& buffer, int row, int col);
void show_lines_as_is(Module& mod, const LineBuffer& buffer, int row, int col);

}  // namespace lesson
