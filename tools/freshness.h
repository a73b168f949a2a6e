// Built files that follow their sources: before a lesson is played, shot or
// checked, each source (the frame text, the help text) is compiled in memory
// and compared with the record file and index built from it. A build that is
// missing or differs is redone, so that nobody plays yesterday's text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lesson {

struct Freshness {
  std::vector<std::string> rebuilt;  // "lesson.src -> un3a.dat + un3a.idx" for each build redone
  // One line for the author, or "" when nothing was rebuilt.
  std::string note() const;
};

// Brings dir's built files up to date with its sources. Every source is
// compiled before anything is written, so a source that does not build throws
// its LessonError ("file:line: what") and leaves every built file as it was.
Freshness bring_up_to_date(const std::filesystem::path& dir);

}  // namespace lesson
