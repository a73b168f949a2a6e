// The learner's place in a lesson at a frame boundary, and its compact text
// form for progress files and for a SCORM suspend data (which holds 4,096
// characters).
//
// The text keeps only what the driver cannot build again from the lesson:
//   the learner fields (learner_a .. learner_f, learner_sex),
//   the substitution slots (subst, written by persona and persona2),
//   the driver's own fields (driver_frame, driver_closing_runs),
//   the pause request left by the last frame (pause_code, prompt_pos, quit_flag).
// Everything else in the block (frame parameters, status texts, the logo, the
// drive names) comes from the lesson script again when the driver resumes.
//
// The form is one line of printable ASCII:
//   lesson-progress/1;lesson=TITLE;frame=N;FIELD=VALUE;...
// texts are their code page 437 bytes with '%', ';', '=', ',' and every byte
// outside 0x20..0x7e written as %XX; the ten slots are one value,
// comma-separated; numbers in their shortest exact form.
#pragma once

#include <string>
#include <string_view>

#include "platform/block.h"

namespace lesson {

struct Progress {     // the learner's place at a frame boundary
  std::string lesson;  // the lesson's identity (its title, or the script's name)
  long frame = 0;      // index of the script frame to start next
  vpc::Block block;    // the shared block at that boundary
};

// Only the kept fields of progress.block that it holds are written.
std::string encode_progress(const Progress& progress);

// The block holds the kept fields that the text names, in the order above.
// Anything else (a wrong header, an unknown or repeated field, a number that
// is not one, a bad escape, a text the PC cannot show, a frame below 0) is
// std::runtime_error with a message in words.
Progress decode_progress(std::string_view text);

// Copies the kept fields of from into to (adding those that to lacks).
void restore_progress_fields(const vpc::Block& from, vpc::Block& to);

}  // namespace lesson
