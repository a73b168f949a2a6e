// The per-program executable: options, the state file in and out, the run and
// its exit status.
#include "app/program_run.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "frontends/render.h"
#include "frontends/terminal.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/key_script.h"
#include "platform/state_file.h"

namespace lesson {
namespace {

struct Options {
  std::string state, keys, dump, png;
  bool terminal = false;
  bool real_time = false;
  bool help = false;
};

const char* kUsage = "usage: %s --state FILE [--keys SCRIPT] [--dump FILE] [--png FILE] [--terminal] [--real-time]\n";

// Reads the words once from left to right, then checks the combinations, which can be judged only
// when all options are known. On false, error holds the reason and o may be partly filled.
bool parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // Moves the loop's own index past the value, while a still refers to the option word. With
      // --dump out.txt --terminal, i goes from 0 to 1 here and the loop reads --terminal at 2.
      into = args[++i];
      return true;
    };
    if (a == "--state") {
      if (!value(o.state)) return false;
    } else if (a == "--keys") {
      if (!value(o.keys)) return false;
    } else if (a == "--dump") {
      if (!value(o.dump)) return false;
    } else if (a == "--png") {
      if (!value(o.png)) return false;
    } else if (a == "--terminal") {
      o.terminal = true;
    } else if (a == "--real-time") {
      o.real_time = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
      // Returns before the --state check, so --help works alone. Words after it are not looked at,
      // but an unknown option before it is still an error.
      return true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (o.state.empty()) {
    error = "--state FILE is required";
    return false;
  }
  if (o.terminal && !o.keys.empty()) {
    error = "--keys and --terminal cannot be used together (keys come from the script or from the terminal)";
    return false;
  }
  return true;
}

// Also called after a failed run, so the dump and the picture then show the screen as the failure
// left it. An empty path skips its output.
void write_outputs(const vpc::Machine& m, const Options& o) {
  if (!o.dump.empty()) {
    vpc::write_whole_file(o.dump, vpc::dump_screen(m.screen));
  }
  if (!o.png.empty()) vpc::write_png(vpc::render_screen(m.screen), o.png);
}

// An output that would replace the state or the key script is refused before
// the run, as is one that cannot be written at all: after the run it would be
// too late to keep the run's state.
void check_outputs(const Options& o) {
  vpc::refuse_clobbering({{o.dump, "the --dump file"}, {o.png, "the --png file"}},
                         {{o.state, "the state file"}, {o.keys, "the key script"}});
  if (!o.dump.empty()) vpc::check_replaceable(o.dump);
  if (!o.png.empty()) vpc::check_replaceable(o.png);
}

}  // namespace

// Works in four stages: parse, prepare (outputs checked, state locked and loaded), run, write. A
// failure before the run returns kExitUsage with the state file not saved; after the run, the
// status decides whether save_state is called.
int run_program_executable(const vpc::ProgramTable& table, const std::string& name,
                           const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!parse(args, o, error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    std::fprintf(stderr, kUsage, name.c_str());
    return kExitUsage;
  }
  if (o.help) {
    std::printf(kUsage, name.c_str());
    return kExitSwitched;
  }
  const vpc::Program* program = table.find(name);
  if (!program) {
    std::fprintf(stderr, "%s: no such program\n", name.c_str());
    return kExitUsage;
  }
  vpc::Machine m;
  std::unique_ptr<vpc::FrontEnd> front;
  // Borrowed from front, which owns the object; kept because start is called on the script type.
  // It stays null when keys come from the terminal or from the state file alone.
  vpc::ScriptFrontEnd* script = nullptr;
  std::optional<vpc::FileLock> lock;  // held until the program ends: one program per state file
  try {
    check_outputs(o);
    // Taken before load_state and released on return, after save_state, so the read and the write
    // of the state fall under one lock.
    lock.emplace(o.state);
    if (!o.keys.empty()) {
      auto s = std::make_unique<vpc::ScriptFrontEnd>(
          vpc::parse_key_script(vpc::read_whole_file(o.keys, vpc::kKeyScriptLimit), o.keys), o.real_time);
      script = s.get();
      front = std::move(s);
    }
    vpc::load_state(m, o.state);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return kExitUsage;
  }
  if (o.terminal) {
    std::string why;
    front = vpc::make_terminal_front_end({}, &why);
    script = nullptr;
    if (!front) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
      return kExitUsage;
    }
  }
  m.set_front_end(front.get());
  if (script) script->start(m.keyboard);

  int status = kExitSwitched;
  std::string message;
  try {
    (*program)(m);
    // A program leaves by throwing SwitchRequest, so a plain return is the error case and lands
    // here.
    message = "the program ended without switching to another";
    status = kExitPlatformError;
  } catch (const vpc::SwitchRequest&) {
    status = kExitSwitched;
  } catch (const vpc::PlatformError& e) {
    message = e.what();
    status = kExitPlatformError;
  } catch (const vpc::KeysExhausted& e) {
    // With neither a script nor a terminal, front is null and keys can come only from the loaded
    // state, so the message tells how to give more.
    message = (script || o.terminal)
                  ? std::string(e.what())
                  : "the program waited for a key and none was left in the state file (give keys with --keys)";
    status = kExitKeysExhausted;
  } catch (const vpc::StopRequest&) {
    message = "stopped";
    status = kExitStopped;
  } catch (const std::exception& e) {
    // Not the platform's report: a fault of this system, said as such.
    message = std::string("internal error: ") + e.what();
    status = kExitInternalError;
  }
  // The front end goes first, so that the terminal is restored before any report.
  m.set_front_end(nullptr);
  front.reset();
  try {
    write_outputs(m, o);
    // Comes after write_outputs in the same try: if the dump or the picture fails, the exception
    // skips the save and the state file keeps its earlier contents.
    if (status == kExitSwitched) vpc::save_state(m, o.state);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return kExitUsage;
  }
  if (status != kExitSwitched) std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
  return status;
}

}  // namespace lesson
