// Playing a lesson in one process: the program table of the nine modules and
// the bundled driver, the loop that runs them in turn, the headless run with a
// key script, and where the bundled demo lesson lies. No front end, no command
// line: the commands (cli/), the tools and the web build all play through this.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/host.h"
#include "platform/key_script.h"
#include "platform/machine.h"

namespace lesson {

// The nine modules and the driver of this lesson.
vpc::ProgramTable lesson_table(std::shared_ptr<const LessonPlan> plan, DriverOptions options = {});

// Runs from the driver until a switch names "exit". Keeps in *running the
// program that runs, so that a report can name it. Returns the number of
// program switches.
long run_lesson(const vpc::ProgramTable& table, vpc::Machine& machine, std::string* running = nullptr);

struct HeadlessRun {
  long switches = 0;
  long waits = 0;
  long delayed_ms = 0;
  size_t keys_left = 0;
  std::vector<long> frames;  // the script frames started, in order
};

// Plays a lesson headless on machine with the keys of a script. on_wait is
// called at every key wait, before the key is taken. Exceptions of the run
// (PlatformError, KeysExhausted, LessonError) pass to the caller; *running
// names the program that raised them.
HeadlessRun play_headless(std::shared_ptr<const LessonPlan> plan, const std::vector<vpc::ScriptKey>& keys,
                          vpc::Machine& machine, const DriverOptions& options = {},
                          std::function<void(const vpc::Machine&)> on_wait = {}, std::string* running = nullptr);

// The bundled demo lesson: beside the executable's build tree
// (bin/../../lessons/demo), installed (bin/../share/lesson-pc/lessons/demo),
// or in the source tree this was built from. Empty when none is found.
std::filesystem::path find_demo_lesson(const std::filesystem::path& executable);

// The text of a file (bounded as a key script is), or an error naming it.
std::string read_text_file(const std::filesystem::path& file);

}  // namespace lesson
