// A lesson program as its own executable: load the machine state file, run the
// program, and on its switch write the state back and exit 0. A failing run
// writes nothing back.
//
//   NAME --state FILE [--keys SCRIPT] [--dump FILE] [--png FILE] [--terminal] [--real-time]
//
// Exit status: 0 the program switched; 1 the platform's report; 2 bad usage or
// a bad state file; 3 the key script ran out while the program waited; 130 the
// run was stopped (Ctrl+C).
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace lesson {

inline constexpr int kExitSwitched = 0;
inline constexpr int kExitPlatformError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitKeysExhausted = 3;
inline constexpr int kExitStopped = 130;

int run_program_executable(const vpc::ProgramTable& table, const std::string& name, const std::vector<std::string>& args);

}  // namespace lesson
