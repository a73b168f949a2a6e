/*
 * Turns a command line into one played lesson: options, the loaded plan, a front end, a machine
 * and a table of programs, then the loop that runs them and the report. The loop in run_lesson
 * serves both the interactive command and play_headless, which adds a key script and a record of
 * the frames. Programs hand over through the one Machine, whose block carries the driver's current
 * frame. Files are checked before a front end opens, and the front end is destroyed before the run
 * is reported, so that the report lands on a restored terminal.
 */
#include "app/runner.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/program_run.h"
#include "app/programs.h"
#include "common/protocol.h"
#include "driver/lesson_error.h"
#include "driver/saved_places.h"
#include "frontends/render.h"
#include "frontends/terminal.h"
#include "platform/cp437.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "platform/host_file.h"

#if defined(LPC_HAVE_WINDOW) && __has_include("frontends/window/window.h")
#include "frontends/window/window.h"
#define LESSON_RUNNER_WINDOW 1
#endif

namespace fs = std::filesystem;

namespace lesson {

// Builds a new table on each call. The options are taken by value, so changes the caller makes
// afterwards do not reach the driver.
vpc::ProgramTable lesson_table(std::shared_ptr<const LessonPlan> plan, DriverOptions options) {
  vpc::ProgramTable t = lesson_programs();
  t.add(kDriverProgram, make_driver(std::move(plan), std::move(options)));
  return t;
}

long run_lesson(const vpc::ProgramTable& table, vpc::Machine& machine, std::string* running) {
  std::string name = kDriverProgram;
  long switches = 0;
  while (name != kEndProgram) {
    // Set before the program runs: an exception leaves the loop with the name of the program that
    // raised it still here.
    if (running) *running = name;
    name = vpc::run_one(table, machine, name);
    // Counts the switch to kEndProgram as well: driver, gframe, driver and then the end makes 3.
    ++switches;
  }
  return switches;
}

HeadlessRun play_headless(std::shared_ptr<const LessonPlan> plan, const std::vector<vpc::ScriptKey>& keys,
                          vpc::Machine& machine, const DriverOptions& options,
                          std::function<void(const vpc::Machine&)> on_wait, std::string* running) {
  vpc::ScriptFrontEnd front(keys);
  // Adapts the front end's hook, which gets a screen, to a callback that gets the whole machine.
  // An empty on_wait is not wrapped, since calling an empty std::function throws.
  if (on_wait) front.on_wait = [&](const vpc::Screen&) { on_wait(machine); };
  machine.set_front_end(&front);
  front.start(machine.keyboard);
  HeadlessRun run;
  // Declared after front and so destroyed before it: the machine drops its pointer while front
  // still exists, also when an exception leaves the run.
  struct Detach {
    vpc::Machine& m;
    ~Detach() { m.set_front_end(nullptr); }
  } detach{machine};
  vpc::ProgramTable table = lesson_table(plan, options);
  // Record each frame the driver starts, by wrapping the driver.
  const vpc::Program* driver = table.find(kDriverProgram);
  // Copied before the add under the same name below, so the wrapper holds the real driver itself
  // and does not depend on the table entry it stands in for.
  vpc::Program inner = *driver;
  table.add(kDriverProgram, [&run, inner](vpc::Machine& m) {
    try {
      inner(m);
    } catch (const vpc::SwitchRequest& s) {
      // The block holds the frame the driver has just chosen. The switch to the end starts no
      // frame and is left out. The rethrow lets run_one see the switch as if there were no
      // wrapper.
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

// Takes the first candidate that holds kScriptFile. For /b/build/bin/lesson the first is
// /b/lessons/demo; for /usr/bin/lesson the first is /lessons/demo and the second
// /usr/share/lesson-pc/lessons/demo.
fs::path find_demo_lesson(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  for (const fs::path& p : {bin / ".." / ".." / "lessons" / "demo",
                            bin / ".." / "share" / "lesson-pc" / "lessons" / "demo", bin / ".." / "lessons" / "demo",
                            // a build folder outside the source tree: the source tree it was built from
                            fs::path(__FILE__).parent_path().parent_path() / "lessons" / "demo"}) {
    std::error_code ec;
    if (fs::exists(p / kScriptFile, ec)) return fs::weakly_canonical(p, ec);
  }
  return {};
}

// Finds the field, converts the text to code page 437, checks it and only then stores it, so
// learner is unchanged on failure. A repeated option overwrites the earlier value.
bool learner_option(const std::string& option, const std::string& value, std::map<std::string, std::string>& learner,
                    std::string* error) {
  const LearnerField* f = learner_field_by_option(option);
  std::string text = value;
  if (option == "--learner") {
    // Splits at the first equals sign, so c=Acme=Co gives the field key c and the text Acme=Co.
    const size_t eq = value.find('=');
    f = eq == std::string::npos ? nullptr : learner_field_by_key(value.substr(0, eq));
    if (!f) {
      *error = "--learner takes FIELD=TEXT with FIELD one of " + learner_keys() + " (found \"" + value + "\")";
      return false;
    }
    text = value.substr(eq + 1);
  } else if (!f) {
    *error = "unknown option " + option;
    return false;
  }
  const std::string field(f->field);
  auto bytes = vpc::cp437::from_utf8(text);
  if (!bytes) {
    *error = option + ": \"" + text + "\" has a character the PC cannot show";
    return false;
  }
  // Counted after the conversion, so the limit is in PC characters: an accented letter that takes
  // 2 bytes in UTF-8 counts as 1.
  if (bytes->size() > 36) {
    *error = option + ": \"" + text + "\" has " + std::to_string(bytes->size()) + " characters; at most 36 characters";
    return false;
  }
  if (field == "learner_sex") {
    // As the sign-in takes it: one letter, M or F, in either case.
    if (bytes->size() == 1) (*bytes)[0] = static_cast<char>(std::toupper(static_cast<unsigned char>((*bytes)[0])));
    if (*bytes != "M" && *bytes != "F") {
      *error = option + ": \"" + text + "\" is not M or F";
      return false;
    }
  }
  learner[field] = *bytes;
  return true;
}

std::string read_text_file(const fs::path& file) { return vpc::read_whole_file(file, vpc::kKeyScriptLimit); }

namespace {

const char* kUsage =
    "usage: lesson [--lesson DIR] [--window | --terminal | --headless --keys SCRIPT]\n"
    "              [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]... [--fresh]\n"
    "              [--dump FILE] [--png FILE] [--real-time]\n"
    "       lesson build SRC|DIR [--out FILE]\n"
    "       lesson check DIR\n"
    "       lesson shots DIR --keys SCRIPT --out OUTDIR [learner options]\n";

// automatic means that no option chose a front end: parse turns it into headless when --keys is
// given, otherwise the command tries a window and then the terminal.
enum class FrontKind { automatic, window, terminal, headless };

struct PlayOptions {
  fs::path lesson;
  FrontKind front = FrontKind::automatic;
  std::string keys, dump, png;
  bool real_time = false;
  bool fresh = false;
  std::map<std::string, std::string> learner;
};

bool parse(const std::vector<std::string>& args, PlayOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--lesson") {
      if (!value(v)) return false;
      o.lesson = v;
    } else if (a == "--window") {
      o.front = FrontKind::window;
    } else if (a == "--terminal") {
      o.front = FrontKind::terminal;
    } else if (a == "--headless") {
      o.front = FrontKind::headless;
    } else if (a == "--keys") {
      if (!value(o.keys)) return false;
    } else if (a == "--dump") {
      if (!value(o.dump)) return false;
    } else if (a == "--png") {
      if (!value(o.png)) return false;
    } else if (a == "--real-time") {
      o.real_time = true;
    } else if (a == "--fresh") {
      o.fresh = true;
    } else if (a == "--name" || a == "--sex" || a == "--learner") {
      if (!value(v) || !learner_option(a, v, o.learner, &error)) return false;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Must come before the two checks below: --keys alone becomes headless here and passes both,
  // while --keys with --window stays a window and is refused by the second.
  if (!o.keys.empty() && o.front == FrontKind::automatic) o.front = FrontKind::headless;
  if (o.front == FrontKind::headless && o.keys.empty()) {
    error = "--headless needs --keys SCRIPT";
    return false;
  }
  if (!o.keys.empty() && o.front != FrontKind::headless) {
    error = "--keys plays headless; it does not go with --window or --terminal";
    return false;
  }
  return true;
}

// The last screen's files must not replace a file of the lesson or the key
// script, and must be writable: refused before the lesson starts.
void check_play_outputs(const LessonPlan& plan, const PlayOptions& o) {
  std::vector<vpc::NamedFile> inputs = lesson_files(plan.folder, plan.script, true);
  inputs.push_back({o.keys, "the key script"});
  vpc::refuse_clobbering({{o.dump, "the --dump file"}, {o.png, "the --png file"}}, inputs);
  if (!o.dump.empty()) vpc::check_replaceable(o.dump);
  if (!o.png.empty()) vpc::check_replaceable(o.png);
}

// Gives both builds the same call: without window support it returns null with a reason, which the
// caller handles like a window that could not open.
std::unique_ptr<vpc::FrontEnd> make_window(std::string* why) {
#ifdef LESSON_RUNNER_WINDOW
  return vpc::make_window_front_end(why);
#else
  *why = "this build has no window front end";
  return nullptr;
#endif
}

}  // namespace

int run_lesson_command(const std::vector<std::string>& args, const fs::path& executable) {
  PlayOptions o;
  std::string error;
  if (!parse(args, o, error)) {
    std::fprintf(stderr, "lesson: %s\n%s", error.c_str(), kUsage);
    return kExitUsage;
  }
  if (o.lesson.empty()) {
    o.lesson = find_demo_lesson(executable);
    if (o.lesson.empty()) {
      std::fprintf(stderr, "lesson: the demo lesson was not found beside %s; give --lesson DIR\n",
                   executable.string().c_str());
      return kExitUsage;
    }
  }
  std::shared_ptr<const LessonPlan> plan;
  std::vector<vpc::ScriptKey> keys;
  try {
    // The plan loads first because the two checks below need it, so a faulty lesson is reported
    // ahead of a faulty key script. No front end exists yet, so an error needs no terminal
    // restored.
    plan = std::make_shared<const LessonPlan>(load_lesson(o.lesson));
    if (!o.keys.empty()) keys = vpc::parse_key_script(read_text_file(o.keys), o.keys);
    check_play_outputs(*plan, o);
    check_learner_data(plan->script, o.learner);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson: %s\n", e.what());
    return kExitUsage;
  }

  std::unique_ptr<vpc::FrontEnd> front;
  vpc::ScriptFrontEnd* script = nullptr;
  if (o.front == FrontKind::headless) {
    auto s = std::make_unique<vpc::ScriptFrontEnd>(keys, o.real_time);
    script = s.get();
    front = std::move(s);
  } else {
    std::string why_window, why_terminal;
    if (o.front == FrontKind::window || o.front == FrontKind::automatic) {
      front = make_window(&why_window);
      // Only an explicit --window gives up here. In automatic mode the reason stays in why_window
      // and the terminal is tried; if that fails too, both reasons are printed.
      if (!front && o.front == FrontKind::window) {
        std::fprintf(stderr, "lesson: no window: %s\n", why_window.c_str());
        return kExitUsage;
      }
    }
    if (!front) {
      front = vpc::make_terminal_front_end({}, &why_terminal);
      if (!front) {
        std::fprintf(stderr, "lesson: no terminal: %s%s%s\n", why_terminal.c_str(),
                     why_window.empty() ? "" : "; no window: ", why_window.c_str());
        return kExitUsage;
      }
    }
  }

  vpc::Machine m;
  m.set_front_end(front.get());
  if (script) script->start(m.keyboard);
  DriverOptions driver_options{o.learner};
  // A replay of a key script is no learner's visit: only interactive runs keep places.
  std::vector<std::string> notices;
  std::function<void()> lesson_ended = [] {};
  // Done before lesson_table copies driver_options, so that what is set here reaches the driver. A
  // script run keeps the empty function, and the call after the run needs no test.
  if (!script) lesson_ended = use_saved_places(driver_options, *plan, saved_places_folder(), o.fresh, &notices);
  const vpc::ProgramTable table = lesson_table(plan, driver_options);
  std::string running = kDriverProgram;
  int status = kExitSwitched;
  std::string message;
  try {
    run_lesson(table, m, &running);
    // Reached only when run_lesson returns, so a stop, a lack of keys or an error skips it.
    lesson_ended();
  } catch (const vpc::PlatformError& e) {
    message = running + ": " + e.what();
    status = kExitPlatformError;
  } catch (const LessonError& e) {
    message = std::string("lesson: ") + e.what();
    status = kExitUsage;
  } catch (const vpc::KeysExhausted& e) {
    message = std::string("lesson: ") + e.what() + " (in " + running + ")";
    status = kExitKeysExhausted;
  } catch (const vpc::StopRequest&) {
    message = "lesson: stopped";
    status = kExitStopped;
  } catch (const std::exception& e) {
    // Not a report of the platform or of the lesson: a fault of ours. The
    // terminal still comes back and the status says what happened.
    message = running + ": internal error: " + e.what();
    status = kExitInternalError;
  }
  // The front end goes first, so that the terminal is restored before any report.
  m.set_front_end(nullptr);
  front.reset();
  // The machine outlives the front end, so its last screen can still be written, also after a
  // failed run. A failed write returns kExitUsage whatever the run's status was.
  try {
    if (!o.dump.empty()) {
      vpc::write_whole_file(o.dump, vpc::dump_screen(m.screen));
    }
    if (!o.png.empty()) vpc::write_png(vpc::render_screen(m.screen), o.png);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson: %s\n", e.what());
    return kExitUsage;
  }
  for (const std::string& n : notices) std::fprintf(stderr, "lesson: %s\n", n.c_str());
  if (status != kExitSwitched) std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

}  // namespace lesson
