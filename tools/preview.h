// `lesson preview DIR [--frame LABEL]`: plays a lesson from a frame, on a live
// front end (the window or the terminal), and plays it again whenever one of
// its files is saved. Starting at a frame, the walking learner plays the
// frames before it headless, so the block (learner data, substitution slots)
// and the screen the frame draws over are what a learner would have left. A
// saved file rebuilds the lesson and replays to the frame on view; a lesson
// that does not build shows its error on the screen until the next save.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace lesson {

struct PreviewOptions {
  std::filesystem::path dir;
  std::string frame;                           // a label, or "" for the first frame
  std::map<std::string, std::string> learner;  // given learner data; the default learner fills the rest
  int poll_ms = 50;                            // how often the files are looked at while the learner reads
  std::function<void(const std::string&)> say;  // one-line notes ("rebuilt ..."), when the front end leaves room
};

// Runs until the live front end stops it (vpc::StopRequest: Ctrl+C, the
// window closed) or the learner leaves from the end or error screen with Esc.
// Returns the number of times the lesson was (re)started. An unknown --frame
// label is a LessonError, before anything is shown.
long run_preview(const PreviewOptions& options, vpc::FrontEnd& live);

// The files whose saving replays the lesson: the script and the files it
// names, the marker image and the clear-window file.
std::vector<std::filesystem::path> watched_files(const std::filesystem::path& dir);

}  // namespace lesson
