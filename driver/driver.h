// The bundled lesson driver: a lesson program named "driver" that plays the
// frames of a lesson script in order. On its first start it signs the learner
// in, fills every driver value of the shared block and opens the lesson file as
// file 1; every module switches back to it, and it then shows the continue
// prompt of the frame that ended, fills the block for the next frame and
// starts that frame's module. A module that returns with quit_flag true sends
// it to the closing frame; after the closing frame it switches to "exit". A
// learner who quits at the pause before the closing frame still sees it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/protocol.h"
#include "driver/answer_watch.h"
#include "driver/lesson_plan.h"
#include "driver/progress.h"
#include "platform/host.h"

namespace lesson {

inline constexpr const char* kDriverProgram = "driver";
inline constexpr const char* kEndProgram = "exit";
// The driver's own fields of the shared block (they travel untouched).
inline constexpr const char* kDriverFrameField = "driver_frame";           // index of the frame started last, -1 before
inline constexpr const char* kDriverClosingField = "driver_closing_runs";  // how often the closing frame started

// The learner field whose text names the learner (the first name) for a
// saved place.
inline const std::string kLearnerNameField{kLearnerName.field};

// What a store of saved places knows of one learner: a place to offer, or a
// notice in one line on why there is none (a damaged record), or nothing.
struct SavedPlace {
  std::optional<Progress> progress;
  std::string notice;
};

struct DriverOptions {
  // Learner data given beforehand, by shared-block field (learner_a ..
  // learner_f, learner_sex), in code page 437; the sign-in screen asks only
  // for the fields of the script that are not given here.
  std::map<std::string, std::string> learner;
  // Called for every answer the learner gives in a question frame (choiceq,
  // yesnoq), as the frame accepts it; the frames behave the same without it.
  AnswerHandler on_answer;
  // Called at every frame boundary with the learner's place: the frame to
  // start next and the block at that moment. After Q the place is the frame
  // that would have come next, not the closing frame, so that a learner who
  // leaves with Q continues where they left; a progress at the closing frame
  // therefore means the lesson was seen to its end.
  std::function<void(const Progress&)> on_frame_boundary;
  // Start from the place in resume, with the kept fields of its block
  // (progress.h), instead of signing in. The place is the frame the learner
  // had on view: while the block holds a pause request that frame
  // (driver_frame) was still being read and is shown again, else
  // resume->frame. The screen is not kept: a frame that draws over the
  // previous frame's screen (choiceq, tabledemo layout 2, gframe with a
  // layout other than 1 and 2) starts from the nearest earlier frame that
  // draws its own screen, so that the learner sees the page it draws over
  // again. The pending pause is dropped: the resumed frame shows at once. A
  // record of another lesson or of a frame the script lacks is a LessonError
  // (check it first with progress_fits).
  std::optional<Progress> resume;
  // Asked once the learner's name (kLearnerNameField) is known, when there
  // is no resume: a saved place is offered on the sign-in screen, to continue
  // there or start afresh.
  std::function<SavedPlace(const std::string& learner_name)> saved_place;
};

// The identity that progress records carry: the lesson's title, or its
// folder's name when the script has no title.
std::string lesson_identity(const LessonPlan& plan);
// Whether a progress record belongs to this lesson and names one of its
// frames; *why says what is wrong when not.
bool progress_fits(const Progress& progress, const LessonPlan& plan, std::string* why);
// The frame the learner had on view at a progress (see DriverOptions::resume).
size_t resume_frame(const Progress& progress, const LessonScript& script);
// The frame a resume at frame starts from: frame, or the earlier frame whose
// page it draws over.
size_t resume_start(const LessonScript& script, size_t frame);

vpc::Program make_driver(std::shared_ptr<const LessonPlan> plan, DriverOptions options = {});

// The script frame that the driver started last, or -1 (before the first, or
// when the block holds no driver position).
long driver_frame(const vpc::Block& block);

// Shows prompt_text at prompt_pos when the block holds a pause request (modes
// 1-15), without changing the colours or the cursor that the frame left. A
// position off the screen shows nothing; a prompt that would run past the
// last column is cut there.
void show_prompt(vpc::Machine& machine);

}  // namespace lesson
