// The authoring subcommands of `lesson`: new, build, check, preview, shots and help. Each
// takes the arguments after its name and returns the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lesson {

int run_build_command(const std::vector<std::string>& args);
int run_check_command(const std::vector<std::string>& args);
int run_shots_command(const std::vector<std::string>& args);
int run_new_command(const std::vector<std::string>& args);
int run_preview_command(const std::vector<std::string>& args);
int run_help_command();

// Brings the lesson's built files up to date, saying so in one line on
// stderr; a source that does not build throws its LessonError.
void build_if_stale(const std::filesystem::path& dir);

}  // namespace lesson
