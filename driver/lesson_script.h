// The lesson script: a TOML file that lists a lesson's frames in order, each
// with its module and its shared-block parameters, and names the lesson's
// files, texts and the learner data that the sign-in screen asks for.
//
//   title = "..."                  shown on the sign-in screen
//   source = "lesson.src"          the lesson source (built into un3a.dat + un3a.idx)
//   help_source = "help.src"       optional: the source of help.dat
//   logo = "logo.img"              optional: the logo image block (at most 1002 bytes)
//   prompt_text = "..."            the continue prompt shown between frames (at most 2 cells)
//   data_drive = "A"               the drive letter of the data files
//   mono = false, display_flag2 = false
//   status_text = ["...", ...]     up to ten status and continue texts
//   subst = ["...", "..."]         optional: the texts of "&0" and "&1" (the learner's
//                                  data fills 2 to 9)
//   default_pause, status_index, pause_add_a, pause_add_b,
//   sheet_frame_fg, sheet_colour_b, sheet_colour_c     defaults for every frame
//
//   [[learner]]                    one question of the sign-in screen
//   field = "a"                    a to f (learner_a..learner_f) or "sex"
//   prompt = "Your first name"
//   max = 20                       longest answer (1..36; prompts up to 36 characters)
//   choices = "MF"                 optional: a one-key answer from these letters
//
//   [[frame]]
//   label = "welcome"              a frame label of the lesson source (not for persona, persona2)
//   module = "gframe"
//   layout = "1"
//   args = ["4", "3", "", "WRAP", "1"]     frame_arg1..frame_arg5 (or arg1 = ... arg5 = ...)
//   default_pause = 1, status_index = 0, ...   override the defaults for this frame
//   closing = true                 the closing frame: shown last, and after the learner quits
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/frame_index.h"
#include "platform/block.h"

namespace lesson {

struct LearnerQuestion {
  std::string field;   // the shared-block field: learner_a .. learner_f, learner_sex
  std::string prompt;  // code page 437
  int max_length = 20;
  std::string choices;  // one-key answers (upper case); empty: a line of text
  long line = 0;
};

struct FrameParams {
  float default_pause = 1;
  float status_index = 0;
  float pause_add_a = 0;
  float pause_add_b = 0;
  float sheet_frame_fg = 15;
  float sheet_colour_b = 1;
  float sheet_colour_c = 1;
};

struct ScriptFrame {
  std::string label;  // empty for persona and persona2
  std::string module;
  std::string layout;
  std::array<std::string, 5> args;  // code page 437
  FrameParams params;
  bool closing = false;
  long line = 0;  // the line of the [[frame]] table in the script
  // A name for messages: the label, or "#N module" for a frame without one.
  std::string name(size_t index) const;
};

struct LessonScript {
  std::string file_name;
  std::string title;
  std::string source = "lesson.src";
  std::string help_source;
  std::string logo;
  std::string prompt_text;  // code page 437
  std::string data_drive = "A";
  bool mono = false;
  bool display_flag2 = false;
  vpc::TextList status_text = vpc::TextList(10);
  vpc::TextList subst01 = vpc::TextList(2);  // subst(0) and subst(1)
  std::vector<LearnerQuestion> learner;
  std::vector<ScriptFrame> frames;
  size_t closing = 0;  // index of the closing frame: the one marked, else the last
};

// Parses a script; LessonError "file:line: what" on every fault (bad TOML, an
// unknown key, an unknown module, a missing label, a text the PC cannot show).
LessonScript parse_lesson_script(std::string_view toml_text, const std::string& file_name);
LessonScript load_lesson_script(const std::string& path);

// Checks learner data given ahead of the sign-in (the runner's options)
// against what this lesson's sign-in would accept for each field it asks:
// at most its max characters, one of its choices. LessonError naming the
// field and the limit otherwise.
void check_learner_data(const LessonScript& script, const std::map<std::string, std::string>& learner);

// Checks every label of the script against the frame index: an unknown label
// is a LessonError naming it and the script line.
void resolve_labels(const LessonScript& script, const FrameIndex& index);

}  // namespace lesson
