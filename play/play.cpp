// The lesson played in one process, and the places the demo lesson may lie.
#include "play/play.h"

#include "modules/registry.h"
#include "platform/error.h"
#include "platform/host_file.h"

namespace fs = std::filesystem;

namespace lesson {

// Each call builds its own table, so replacing the driver's entry in one run leaves other runs
// alone.
vpc::ProgramTable lesson_table(std::shared_ptr<const LessonPlan> plan, DriverOptions options) {
  vpc::ProgramTable t = module_programs();
  t.add(kDriverProgram, make_driver(std::move(plan), std::move(options)));
  return t;
}

// The final switch to kEndProgram counts too: driver, one module, driver, then exit returns 3.
long run_lesson(const vpc::ProgramTable& table, vpc::Machine& machine, std::string* running) {
  std::string name = kDriverProgram;
  long switches = 0;
  while (name != kEndProgram) {
    // Set before the program runs, so the name still stands when run_one throws.
    if (running) *running = name;
    name = vpc::run_one(table, machine, name);
    ++switches;
  }
  return switches;
}

HeadlessRun play_headless(std::shared_ptr<const LessonPlan> plan, const std::vector<vpc::ScriptKey>& keys,
                          vpc::Machine& machine, const DriverOptions& options,
                          std::function<void(const vpc::Machine&)> on_wait, std::string* running) {
  vpc::ScriptFrontEnd front(keys);
  if (on_wait) front.on_wait = [&](const vpc::Screen&) { on_wait(machine); };
  machine.set_front_end(&front);
  front.start(machine.keyboard);
  HeadlessRun run;
  // The front end is a local here but the machine is the caller's: the destructor clears the
  // pointer on a normal return and on an exception, so it never dangles.
  struct Detach {
    vpc::Machine& m;
    ~Detach() { m.set_front_end(nullptr); }
  } detach{machine};
  vpc::ProgramTable table = lesson_table(plan, options);
  // Record each frame the driver starts, by wrapping the driver.
  const vpc::Program* driver = table.find(kDriverProgram);
  // Copied before the wrapper takes the same name, so that the wrapper calls the real driver and
  // not itself.
  vpc::Program inner = *driver;
  table.add(kDriverProgram, [&run, inner](vpc::Machine& m) {
    try {
      inner(m);
    } catch (const vpc::SwitchRequest& s) {
      // The driver hands over by throwing; its frame number is read from the block at that moment.
      // A switch to the end starts no frame. The rethrow lets the switch go ahead.
      if (s.program != kEndProgram) run.frames.push_back(driver_frame(m.block));
      throw;
    }
  });
  run.switches = run_lesson(table, machine, running);
  run.waits = front.waits();
  run.delayed_ms = front.delayed_ms();
  run.keys_left = front.remaining();
  return run;
}

fs::path find_demo_lesson(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  for (const fs::path& p : {bin / ".." / ".." / "lessons" / "demo",
                            bin / ".." / "share" / "lesson-pc" / "lessons" / "demo", bin / ".." / "lessons" / "demo",
                            // a build folder outside the source tree: the source tree it was built from
                            fs::path(__FILE__).parent_path().parent_path() / "lessons" / "demo"}) {
    // With the error code, a path that cannot be examined counts as absent and the next one is
    // tried.
    std::error_code ec;
    if (fs::exists(p / kScriptFile, ec)) return fs::weakly_canonical(p, ec);
  }
  return {};
}

std::string read_text_file(const fs::path& file) { return vpc::read_whole_file(file, vpc::kKeyScriptLimit); }

}  // namespace lesson
