// A lesson program as its own executable: load the machine state file, run the
// program, and on its switch write the state back and exit 0. A failing run
// writes nothing back.
//
//   NAME --state FILE [--keys SCRIPT] [--dump FILE] [--png FILE] [--terminal] [--real-time]
//
// Exit status (cli/exit_status.h): 0 the program switched (the state file now
// holds the new state); 1 the platform's report; 2 bad usage, a bad state
// file or key script, or an output that cannot be written; 3 the key script
// ran out while the program waited; 4 an internal error; 130 the run was
// stopped (Ctrl+C). Every status but 0 leaves the state file as it was. The
// dump and the PNG are written whenever the program ran, also when it failed.
#pragma once

#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "platform/host.h"

namespace lesson {

int run_program_executable(const vpc::ProgramTable& table, const std::string& name,
                           const std::vector<std::string>& args);

}  // namespace lesson
