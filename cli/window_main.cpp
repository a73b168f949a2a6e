// lesson-window: the runner with the window front end, which lesson becomes
// when a lesson is played in a window.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/lesson_command.h"
#include "cli/window_start.h"
#include "frontends/window/window.h"

int main(int argc, char** argv) {
  lesson::set_window_maker(vpc::make_window_front_end);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv[0], ec);
  return lesson::run_lesson_command(std::vector<std::string>(argv + 1, argv + argc), exe);
}
