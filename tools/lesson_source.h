// The lesson source: a UTF-8 text that `lesson build` compiles into the
// lesson's record file (40-byte records, code page 437) and its frame index.
//
//   @# a comment                 not a record
//   @frame LABEL                 starts a frame; its records run to the next @frame
//   @pairs                       the following text lines are two-record lines (up to 80 characters)
//   @single                      the following text lines are one record each (up to 40); the default
//   >                            a line that begins with ">" is one record: an end marker
//   @@text                       a text line that begins with "@"
//   any other line               text: one record, or two in @pairs
//
// A blank line is a blank record (two in @pairs), except the blank lines that
// end a frame: they only space the source out. To end a frame with a blank
// record, write {c32} on the line.
//
// In text, {cyan} {magenta} {white} stand for the colour codes 229, 230, 231
// (also {text} {yellow} {bright}, the same codes as the two-panel page names
// them), {cN} for the character with code N (0-255), and {{ for "{". "&N"
// markers are kept as written. A two-record line is split so that the records
// join back into the line as written: the first record, trailing blanks cut,
// then the second; the cut goes before a blank, so word boundaries survive.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/frame_index.h"

namespace lesson {

struct CompiledLesson {
  std::vector<std::string> records;  // 40 bytes each
  std::vector<long> record_lines;    // the source line of each record
  FrameIndex index;
  std::string record_file() const;
  // The source line of record n (from 1), 0 past the end.
  long line_of(long n) const;
};

// LessonError "file:line: what" on every fault.
CompiledLesson compile_lesson_source(std::string_view utf8, const std::string& file_name);
CompiledLesson compile_lesson_file(const std::filesystem::path& source);

// One text line (escapes applied) in code page 437; LessonError naming file and line.
std::string decode_text(std::string_view utf8, const std::string& file_name, long line);
// Splits a line of up to 80 characters into two records that join back into it.
// Returns false when no split exists (a long run of blanks across the middle).
bool split_pair(const std::string& line, std::string& first, std::string& second);

// Compiles source and writes the record file and, beside it with the ending
// .idx, the frame index. Returns the compiled lesson.
CompiledLesson build_lesson_file(const std::filesystem::path& source, const std::filesystem::path& record_file);

}  // namespace lesson
