// lesson: the runner and the authoring tools in one command (cli/lesson_command.h).
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/lesson_command.h"
#include "tools/export_scorm.h"

int main(int argc, char** argv) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv[0], ec);
  const std::vector<std::string> args(argv + 1, argv + argc);
  // `lesson export --scorm` reads its own options (tools/export_scorm.h).
  const std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
  if (!args.empty() && args[0] == "export" && lesson::is_scorm_export(rest))
    return lesson::run_export_scorm_command(rest, exe);
  return lesson::run_lesson_command(args, exe);
}
