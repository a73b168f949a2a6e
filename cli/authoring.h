// The authoring subcommands of `lesson`: new, build, check, preview and shots, each on its
// parsed options, each returning the exit status (0 done, 1 something found
// or failed, 2 bad usage or a lesson that cannot be read).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lesson {

// A lesson folder: all its sources; a source file: into out (default: the
// record file beside it).
int run_build_command(const std::filesystem::path& src, const std::filesystem::path& out);
int run_check_command(const std::filesystem::path& dir);
// keys empty: the walking learner plays; every_key: every changed screen.
int run_shots_command(const std::filesystem::path& dir, const std::filesystem::path& keys,
                      const std::filesystem::path& out, const std::map<std::string, std::string>& learner,
                      bool every_key);
int run_new_command(const std::filesystem::path& dir);
// window / terminal: the front ends that may be used, the window first; a
// window comes from lesson-window, which this process becomes with args.
int run_preview_command(const std::filesystem::path& dir, const std::string& frame,
                        const std::map<std::string, std::string>& learner, bool window, bool terminal,
                        const std::vector<std::string>& args, const std::filesystem::path& executable);

// Brings the lesson's built files up to date, saying so in one line on
// stderr; a source that does not build throws its LessonError.
void build_if_stale(const std::filesystem::path& dir);

}  // namespace lesson
