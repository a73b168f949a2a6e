// The frame index that `lesson build` writes beside the record file: for each
// frame label of the lesson source, its first and last record. The driver
// finds frames by label through it; scripts never give record numbers.
//
// Format (text, one frame a line, '#' starts a comment line):
//   LABEL FIRST LAST SOURCE_LINE
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lesson {

struct FrameEntry {
  std::string label;
  long first = 0;
  long last = 0;
  long source_line = 0;  // the line of the frame's label in the lesson source
  bool operator==(const FrameEntry&) const = default;
};

struct FrameIndex {
  std::vector<FrameEntry> frames;

  const FrameEntry* find(std::string_view label) const;
  std::string to_text() const;
  // LessonError naming the file and line on a malformed line.
  static FrameIndex parse(std::string_view text, const std::string& file_name);
  static FrameIndex load(const std::filesystem::path& file);
  bool operator==(const FrameIndex&) const = default;
};

// A frame label: letters, digits, "-" and "_", starting with a letter or digit.
bool valid_label(std::string_view label);

}  // namespace lesson
