// The terminal front end: the text screen drawn with ANSI sequences, keys
// decoded from terminal input, the terminal restored on every way out.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace vpc {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
};

// nullptr with a reason in *why when the terminal cannot be used (not a
// terminal, or smaller than the frame needs).
std::unique_ptr<FrontEnd> make_terminal_front_end(const TerminalOptions& options, std::string* why);

}  // namespace vpc
