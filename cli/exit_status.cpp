// The one exit-status guard of the commands.
#include "cli/exit_status.h"

#include <cstdio>

#include "driver/lesson_error.h"
#include "platform/error.h"

namespace lesson {

Outcome guard(const std::function<void()>& body) {
  try {
    body();
    return {};
  } catch (const vpc::SwitchRequest&) {
    return {};
  } catch (const vpc::PlatformError& e) {
    return {kExitPlatformError, e.what()};
  } catch (const UsageError& e) {
    return {kExitUsage, e.what()};
  } catch (const LessonError& e) {
    return {kExitUsage, e.what()};
  } catch (const vpc::KeysExhausted& e) {
    return {kExitKeysExhausted, e.what()};
  } catch (const vpc::StopRequest&) {
    return {kExitStopped, "stopped"};
  } catch (const std::exception& e) {
    // Not a report of the platform, of the lesson or of the input: a fault of
    // this system, said as such.
    return {kExitInternalError, std::string("internal error: ") + e.what()};
  }
}

void as_input(const std::function<void()>& body) {
  try {
    body();
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

int guard_command(const std::string& name, const std::function<int()>& body) {
  int status = kExitSwitched;
  const Outcome o = guard([&] { status = body(); });
  if (o.status == kExitSwitched) return status;
  std::fprintf(stderr, "%s: %s\n", name.c_str(), o.message.c_str());
  return o.status;
}

}  // namespace lesson
