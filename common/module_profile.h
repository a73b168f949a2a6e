// What a lesson program says about itself: its name and run function, whether
// it reads the lesson file, the files it loads, the screen it leaves and the
// check of a frame's content against its screen. Each module folder defines
// the profile of its programs; the registry (modules/registry.h) lists them all,
// and the driver, the script reader, `lesson check`, the program executables
// and the build take the modules from there.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "common/module_files.h"
#include "platform/machine.h"

namespace lesson {

class FrameCheck;  // common/frame_check.h

enum class ScreenKind { text80, graphics };

// The size of an image block as its header gives it.
struct ImageSize {
  int width = 0;   // pixels
  int height = 0;  // pixel rows
};

struct LoadedFile {
  enum class Kind {
    routine,  // a memory image loaded into a buffer of max_size bytes at start-up
    image,    // an image block of at most max_size bytes
    records,  // a record file; its module's check reads it
  };
  const char* name;  // the fixed name (common/module_files.h); the drive comes from data_drive
  Kind kind;
  size_t max_size;   // 0 for records
  const char* what;  // what it holds, for messages
};

// The clear-window routine that four modules load at start-up (Module::load_clear_window_routine).
inline constexpr LoadedFile kClearWindowRoutine = {kRoutineFile, LoadedFile::Kind::routine, kRoutineBufferSize,
                                                   "the clear-window routine"};

struct ModuleProfile {
  const char* name;
  void (*run)(vpc::Machine&);
  bool reads_lesson_file;  // and so a frame of it needs a label of the lesson source
  bool draws;              // false for a program with no screen of its own
  std::span<const LoadedFile> files;
  // The screen the frame sets up for its layout; nullopt when it draws over
  // (or leaves) the screen the frame before left.
  std::optional<ScreenKind> (*screen)(const std::string& layout);
  // The frame's content against the module's screen limits; nullptr when
  // there is nothing to check.
  void (*check)(FrameCheck&);
};

// The screen functions of the modules whose layout does not change it: the
// screen it finds (drawn over, or left alone), the 80-column text screen, or
// the graphics screen that it sets up.
inline std::optional<ScreenKind> keeps_screen(const std::string&) { return std::nullopt; }
inline std::optional<ScreenKind> text_screen(const std::string&) { return ScreenKind::text80; }
inline std::optional<ScreenKind> graphics_screen(const std::string&) { return ScreenKind::graphics; }

}  // namespace lesson
