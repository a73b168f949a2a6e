// Saved places on the learner's own machine: one progress file per lesson and
// learner name under the user's state folder, written atomically at every
// frame boundary, offered on the next start and removed once the lesson was
// seen to its end. The worksheet's lines are not part of a place: they stay
// unsaved, as the lesson promises.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/machine.h"

namespace lesson {

// $XDG_STATE_HOME/lesson-pc (an XDG_STATE_HOME that is not an absolute path
// is ignored, as the XDG rules say), else $HOME/.local/state/lesson-pc; empty
// when neither is set.
std::filesystem::path saved_places_folder();

// The file of one lesson and learner: a readable start of both names made of
// letters, digits and '-' only (so that no name can lead out of the folder),
// and a hash of the exact names that keeps two learners apart.
std::filesystem::path saved_place_file(const std::filesystem::path& folder, const std::string& lesson,
                                       const std::string& learner_name);

// Nothing when there is no file; a notice in one line for the learner when it
// cannot be read or is damaged.
SavedPlace read_saved_place(const std::filesystem::path& file);

// Written with the platform's safe writer (a temp file renamed over the old
// one: a file is always the old place or the new one), in a folder made for
// the user alone. std::runtime_error naming the file when that fails.
void write_saved_place(const std::filesystem::path& file, const Progress& progress);

// What the runner of an interactive run calls besides the driver's own hooks.
struct PlaceKeeping {
  // When the lesson has ended: removes the place once the closing frame was reached.
  std::function<void()> lesson_ended = [] {};
  // At each key wait, with the machine's block: once the frame started at the
  // last boundary has carried out the pause it found, the place becomes that
  // frame (so that a learner who leaves mid-frame comes back to it, not to
  // the page before).
  std::function<void(const vpc::Block&)> at_key_wait = [](const vpc::Block&) {};
};

// Fills the driver options of an interactive run: the offer of a saved place
// (none with fresh) and a save at every frame boundary. Notices (a damaged
// file, a save that failed) go to *notices, one line each, for the runner to
// print after the run.
PlaceKeeping use_saved_places(DriverOptions& options, const LessonPlan& plan, const std::filesystem::path& folder,
                              bool fresh, std::vector<std::string>* notices);

// A front end that passes everything on to inner and calls at_wait with the
// block before each key wait.
class WaitWatcher : public vpc::FrontEnd {
 public:
  WaitWatcher(vpc::FrontEnd& inner, const vpc::Block& block, std::function<void(const vpc::Block&)> at_wait)
      : inner_(inner), block_(block), at_wait_(std::move(at_wait)) {}
  void poll(vpc::Keyboard& keyboard) override { inner_.poll(keyboard); }
  std::optional<vpc::Key> wait(vpc::Keyboard& keyboard, const vpc::Screen& screen) override {
    at_wait_(block_);
    return inner_.wait(keyboard, screen);
  }
  void beep() override { inner_.beep(); }
  void delay(const vpc::Screen& screen, int ms) override { inner_.delay(screen, ms); }

 private:
  vpc::FrontEnd& inner_;
  const vpc::Block& block_;
  std::function<void(const vpc::Block&)> at_wait_;
};

}  // namespace lesson
