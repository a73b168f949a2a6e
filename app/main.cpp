// lesson: the runner and the authoring tools in one command.
//   lesson [options]            plays a lesson (the bundled demo by default)
//   lesson build SRC|DIR        compiles a lesson source into its record file and frame index
//   lesson check DIR            checks every frame of a lesson against its module's screen limits
//   lesson shots DIR --keys ... plays a lesson headless and writes every screen as PNG and text
//   lesson export --web OUT     writes a lesson as a web page (a static folder, or one file)
//   lesson export --scorm ZIP   writes a lesson as a SCORM package for an LMS
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/runner.h"
#include "tools/commands.h"
#include "tools/export_scorm.h"
#include "tools/export_web.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv[0], ec);
  if (!args.empty()) {
    const std::string sub = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "build") return lesson::run_build_command(rest);
    if (sub == "check") return lesson::run_check_command(rest);
    if (sub == "shots") return lesson::run_shots_command(rest);
    if (sub == "export" && lesson::is_scorm_export(rest)) return lesson::run_export_scorm_command(rest, exe);
    if (sub == "export") return lesson::run_export_command(rest, exe);
    if (sub == "help" || sub == "--help" || sub == "-h") return lesson::run_help_command();
  }
  return lesson::run_lesson_command(args, exe);
}
