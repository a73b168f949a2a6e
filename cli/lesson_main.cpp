// lesson: the runner and the authoring tools in one command (cli/lesson_command.h).
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/lesson_command.h"

int main(int argc, char** argv) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv[0], ec);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return lesson::run_lesson_command(args, exe);
}
