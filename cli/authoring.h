// The authoring subcommands of `lesson`: build, check and shots, each on its
// parsed options, each returning the exit status (0 done, 1 something found
// or failed, 2 bad usage or a lesson that cannot be read).
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace lesson {

// A lesson folder: all its sources; a source file: into out (default: the
// record file beside it).
int run_build_command(const std::filesystem::path& src, const std::filesystem::path& out);
int run_check_command(const std::filesystem::path& dir);
int run_shots_command(const std::filesystem::path& dir, const std::filesystem::path& keys,
                      const std::filesystem::path& out, const std::map<std::string, std::string>& learner);

}  // namespace lesson
