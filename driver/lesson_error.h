// The error of a lesson's own files (script, frame index, images): the message
// names the file and, where there is one, the line, as "file:line: what".
#pragma once

#include <stdexcept>
#include <string>

namespace lesson {

class LessonError : public std::runtime_error {
 public:
  explicit LessonError(const std::string& message) : std::runtime_error(message) {}
};

// "file:line: what", or "file: what" when line is 0.
inline std::string where(const std::string& file, long line, const std::string& what) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + what : file + ": " + what;
}

}  // namespace lesson
