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

// Writes to a temporary file beside it, then renames it over the old one, so
// that a file is always the old place or the new one. std::runtime_error
// naming the file when that fails.
void write_saved_place(const std::filesystem::path& file, const Progress& progress);

// Fills the driver options of an interactive run: the offer of a saved place
// (none with fresh) and a save at every frame boundary. Returns what the
// runner calls when the lesson has ended: it removes the place once the
// closing frame was reached. Notices (a damaged file, a save that failed) go
// to *notices, one line each, for the runner to print after the run.
std::function<void()> use_saved_places(DriverOptions& options, const LessonPlan& plan,
                                       const std::filesystem::path& folder, bool fresh,
                                       std::vector<std::string>* notices);

}  // namespace lesson
