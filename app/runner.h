// The runner: plays a whole lesson in one process, on the program table of
// the nine modules and the bundled driver, in a window, in the terminal or
// headless with a key script.
//
//   lesson [--lesson DIR] [--window | --terminal | --headless --keys SCRIPT]
//          [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]... [--fresh]
//          [--dump FILE] [--png FILE] [--real-time]
//
// In a window or the terminal the learner's place is kept at every frame
// boundary (driver/saved_places.h) and offered on the next start; --fresh
// skips the offer.
//
// Exit status: 0 the lesson reached its end; 1 the platform's report
// ("program: message"); 2 bad usage or a faulty lesson; 3 the key script ran
// out while a program waited; 4 an internal error; 130 stopped (Ctrl+C, the
// window closed).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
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
// or in the source tree the runner was built from. Empty when none is found.
std::filesystem::path find_demo_lesson(const std::filesystem::path& executable);

// Learner options: "--name", "--sex" and "--learner FIELD=TEXT" into fields.
// Returns false with *error when the option is not one of them or is bad.
bool learner_option(const std::string& option, const std::string& value, std::map<std::string, std::string>& learner,
                    std::string* error);

// The `lesson` command without a subcommand: plays a lesson.
int run_lesson_command(const std::vector<std::string>& args, const std::filesystem::path& executable);

// The text of a file, or std::runtime_error naming it.
std::string read_text_file(const std::filesystem::path& file);

}  // namespace lesson
