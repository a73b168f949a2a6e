// `lesson shots`: plays a lesson headless and keeps the screens a reviewer
// needs: by default one shot per frame at its last wait, and one at every
// step inside a frame (each window, each question, each status wait), every
// shot captioned with the frame it shows, its module and its source line;
// with every_key, every changed screen at every key wait. Without a key
// script the walking learner (tools/walk.h) plays. Writes a PNG and a text
// dump a shot, index.html (the contact sheet, each shot linked to its source
// line) and source.html (the lesson source with its line numbers).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lesson {

struct Shot {
  std::string name;            // file stem, "shot-001"
  std::string program;         // the program that waited
  std::string frame;           // the frame the screen shows ("sign-in" before the first)
  std::string module;          // that frame's module
  long source_line = 0;        // that frame's line in the lesson source, 0 for none
  bool pending_pause = false;  // taken at the pause before the next frame: the frame is complete
};

struct ShotsResult {
  std::vector<Shot> shots;
  bool complete = false;  // the lesson reached its end
  std::string error;      // what ended the run early
};

struct ShotsOptions {
  std::filesystem::path keys;                 // a key script; empty: the walking learner
  std::map<std::string, std::string> learner;  // given learner data (the walking learner fills the rest)
  bool every_key = false;
};

// Writes OUT/shot-NNN.png, OUT/shot-NNN.txt, OUT/index.html and OUT/source.html.
ShotsResult take_shots(const std::filesystem::path& lesson_dir, const std::filesystem::path& out_dir,
                       const ShotsOptions& options = {});

}  // namespace lesson
