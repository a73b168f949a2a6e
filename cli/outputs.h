// What a command writes of the last screen: the text dump and the PNG, for
// `lesson` and the program executables alike.
#pragma once

#include <string>

#include "platform/screen.h"

namespace lesson {

// Writes the dump to dump_file and the picture to png_file, each only when
// named. A file that cannot be written is a UsageError naming it.
void write_screen_outputs(const vpc::Screen& screen, const std::string& dump_file, const std::string& png_file);

}  // namespace lesson
