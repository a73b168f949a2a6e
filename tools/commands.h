// The authoring subcommands of `lesson`: build, check, shots and help. Each
// takes the arguments after its name and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace lesson {

int run_build_command(const std::vector<std::string>& args);
int run_check_command(const std::vector<std::string>& args);
int run_shots_command(const std::vector<std::string>& args);
int run_help_command();

}  // namespace lesson
