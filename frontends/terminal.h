// The terminal front end: the screen drawn with ANSI sequences on the
// alternate screen, keys decoded from raw terminal input, the terminal
// restored on every way out (destruction, exit, SIGINT/SIGTERM/SIGHUP/SIGQUIT,
// an uncaught exception, and restore_terminal_now()).
//
// Waiting sleeps in poll(2) on the input and on a self-pipe that SIGWINCH
// writes to; a terminal resize redraws everything. Ctrl+C ends the run
// (StopRequest); the input closing does too.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace vpc {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
};

// nullptr with a reason in *why when the terminal cannot be used (input or
// output is not a terminal, TERM=dumb, or another terminal front end is open).
// A terminal smaller than 80 x 24 is used all the same: it shows a message
// until it is made larger.
std::unique_ptr<FrontEnd> make_terminal_front_end(const TerminalOptions& options, std::string* why);

// Puts the terminal back (cooked mode, colours, cursor, main screen) at once,
// for a host on its way out with an error. Harmless when nothing is open.
void restore_terminal_now();

}  // namespace vpc
