// The `lesson` command: plays a lesson in one process, on the program table
// of the nine modules and the bundled driver, in a window, in the terminal or
// headless with a key script; or runs one of its authoring subcommands.
//
//   lesson [--lesson DIR] [--window | --terminal | --headless --keys SCRIPT]
//          [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]... [--fresh]
//          [--dump FILE] [--png FILE] [--real-time]
//   lesson build SRC|DIR [--out FILE]
//   lesson check DIR
//   lesson shots DIR --keys SCRIPT --out OUTDIR [learner options]
//   lesson export --web OUT [--lesson DIR] [--single-file] [--player DIR]
//
// In a window or the terminal the learner's place is kept at every frame
// boundary (driver/saved_places.h) and offered on the next start; --fresh
// skips the offer.
//
// Exit status of a play (cli/exit_status.h): 0 the lesson reached its end; 1
// the platform's report ("program: message"); 2 bad usage or a faulty lesson;
// 3 the key script ran out while a program waited; 4 an internal error; 130
// stopped (Ctrl+C, the window closed).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lesson {

// args without the program's own name; executable is where the demo lesson
// is looked for.
int run_lesson_command(const std::vector<std::string>& args, const std::filesystem::path& executable);

}  // namespace lesson
