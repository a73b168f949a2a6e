// `lesson shots`: plays a lesson headless with a key script and keeps every
// screen the learner sees at a key wait (a PNG and a text dump each, an
// unchanged screen only once), with one HTML contact sheet of them all.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lesson {

struct Shot {
  std::string name;            // file stem, "shot-001"
  std::string program;         // the program that waited
  std::string frame;           // the script frame the driver started last ("sign-in" before the first)
  bool pending_pause = false;  // the program waits in the pause before its frame: the screen is the last frame's
};

struct ShotsResult {
  std::vector<Shot> shots;
  bool complete = false;  // the lesson reached its end
  std::string error;      // what ended the run early
};

// Writes OUT/shot-NNN.png, OUT/shot-NNN.txt and OUT/index.html.
ShotsResult take_shots(const std::filesystem::path& lesson_dir, const std::filesystem::path& key_script,
                       const std::filesystem::path& out_dir, const std::map<std::string, std::string>& learner = {});

}  // namespace lesson
