// One lesson program as its own executable (the name comes from the build).
#include "cli/program_command.h"
#include "modules/registry.h"

int main(int argc, char** argv) {
  return lesson::run_program_executable(lesson::module_programs(), LPC_PROGRAM_NAME,
                                        std::vector<std::string>(argv + 1, argv + argc));
}
