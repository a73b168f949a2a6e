// `lesson check`: every frame of a lesson against the screen limits of its
// module: lines per block, rows, line widths, status texts, answer letters
// against questions, rows after the reflow, images on the screen, the 85-line
// buffer, and the files the modules load. Learner data is taken at its
// longest (the sign-in's limits), so a frame that passes fits every learner.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lesson {

struct Finding {
  std::string file;   // the file the line belongs to (source, script or data file)
  long line = 0;      // 0 when there is none
  std::string frame;  // the frame's label (or script name), empty for the whole lesson
  std::string module;
  long record = 0;  // the lesson record, 0 when none
  std::string message;
  bool warning = false;  // shown, but the lesson still passes
  std::string text() const;
};

struct CheckReport {
  std::vector<Finding> findings;
  size_t breaches() const;
  size_t warnings() const { return findings.size() - breaches(); }
  std::string text() const;
};

// Checks the lesson in dir (lesson.toml, its source, the built files and the
// data files). A lesson that cannot be loaded at all is a LessonError.
CheckReport check_lesson(const std::filesystem::path& dir);

}  // namespace lesson
