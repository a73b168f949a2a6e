// The window lives in an executable of its own, lesson-window: the runner with
// the SDL2 front end. lesson itself links no SDL, so that headless and terminal
// runs load none of it; a run that opens a window becomes lesson-window (exec:
// the same process, terminal and arguments), which plays the lesson.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace lesson {

inline constexpr const char* kWindowExecutable = "lesson-window";

using WindowMaker = std::unique_ptr<vpc::FrontEnd> (*)(std::string* why, const std::string& title);
// Set by lesson-window's main: this executable opens windows itself.
void set_window_maker(WindowMaker maker);
WindowMaker window_maker();

// Whether a window could open here at all: a display is named (DISPLAY,
// WAYLAND_DISPLAY, or SDL_VIDEODRIVER chosen).
bool display_named();

// lesson-window beside the executable (a build tree) or in
// ../lib/lesson-pc/ (installed); empty when there is none.
std::filesystem::path find_window_executable(const std::filesystem::path& executable);

// Replaces this process by lesson-window with args. Returns only when that
// cannot be done, with the reason in *why: lesson-window is missing, or SDL2
// (or a library it needs) cannot be loaded.
void become_window_executable(const std::filesystem::path& executable, const std::vector<std::string>& args,
                              std::string* why);

}  // namespace lesson
