#include "frontends/terminal.h"

namespace vpc {

std::unique_ptr<FrontEnd> make_terminal_front_end(const TerminalOptions& options, std::string* why) {
  (void)options;
  if (why) *why = "the terminal front end is being built";
  return nullptr;
}

}  // namespace vpc
