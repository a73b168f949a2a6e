// The fixed names and sizes of the files the modules load: they get only a
// drive (data_drive) or a folder (lesson_path) put before them. The driver,
// the runner and `lesson check` use the same names.
#pragma once

#include <cstddef>

namespace lesson {

inline constexpr const char* kRecordFile = "un3a.dat";      // the lesson file, file 1
inline constexpr const char* kHelpFile = "help.dat";        // the worksheet's help text
inline constexpr const char* kRoutineFile = "clrwnd2.bin";  // the clear-window routine's memory image
inline constexpr const char* kMarkerFile = "ZEBI.scr";      // gframe's marker image for "*"

inline constexpr size_t kRoutineBufferSize = 402;  // the routine buffer that clrwnd2.bin is loaded into
inline constexpr size_t kMarkerImageSize = 102;    // gframe's buffer for the marker image block
inline constexpr size_t kLogoImageSize = 1002;     // the largest logo_image the shared block holds

}  // namespace lesson
