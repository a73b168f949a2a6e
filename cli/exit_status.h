// The exit statuses of every command, and the one guard that turns what ends a
// run into them: 0 done (a program switched, a lesson reached its end); 1 the
// platform's report; 2 bad usage or bad input (a faulty lesson, a bad state
// file or key script, an output that cannot be written); 3 the key script ran
// out while a program waited; 4 an internal error; 130 stopped.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace lesson {

inline constexpr int kExitSwitched = 0;
inline constexpr int kExitPlatformError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitKeysExhausted = 3;
inline constexpr int kExitInternalError = 4;
inline constexpr int kExitStopped = 130;

// Bad input to a command: its options, or a file that an option names.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// What ended a run: the status and, for any status but 0, what to report.
struct Outcome {
  int status = kExitSwitched;
  std::string message;
};

// Runs body and says what ended it. A switch or a normal return is 0; the
// platform's report 1; a UsageError or a lesson's own error 2; the keys
// running out 3; a stop request 130 ("stopped"); any other exception is a
// fault of ours, 4, reported as "internal error: ...".
Outcome guard(const std::function<void()>& body);

// Runs body as the input step of a command: whatever it throws is bad input,
// raised again as a UsageError with the same message.
void as_input(const std::function<void()>& body);

// The outermost guard of a command's main: body returns the exit status;
// what escapes it is reported on stderr as "name: message" with its status.
int guard_command(const std::string& name, const std::function<int()>& body);

}  // namespace lesson
