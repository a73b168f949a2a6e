// The per-program executable: options, the state file in and out, the run and
// its exit status.
#include "cli/program_command.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "cli/options.h"
#include "cli/outputs.h"
#include "driver/driver.h"
#include "frontends/terminal.h"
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
  bool prompt = false;
};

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

int run_program_executable(const vpc::ProgramTable& table, const std::string& name,
                           const std::vector<std::string>& args) {
  Options o;
  Command command(
      name, "Runs the lesson program " + name + " on a machine state file, as a driver would.",
      name + " --state FILE [--keys SCRIPT] [--dump FILE] [--png FILE] [--terminal] [--real-time] [--prompt]");
  CLI::App& app = command.app();
  app.add_option("--state", o.state, "The machine; written back when it switches")->type_name("FILE")->required();
  app.add_option("--keys", o.keys, "Type the keys of a key script")->type_name("SCRIPT");
  app.add_option("--dump", o.dump, "Write the text dump of the last screen")->type_name("FILE");
  app.add_option("--png", o.png, "Write a picture of the last screen (640 x 400)")->type_name("FILE");
  app.add_flag("--terminal", o.terminal, "Play in this terminal (not with --keys)");
  app.add_flag("--real-time", o.real_time, "Make scripted pauses really wait");
  app.add_flag("--prompt", o.prompt, "Show prompt_text at prompt_pos first, as the bundled driver does");
  const int parsed = command.parse(args, [&] {
    if (o.terminal && !o.keys.empty())
      throw UsageError(
          "--keys and --terminal cannot be used together (keys come from the script or from the terminal)");
  });
  if (parsed >= 0) return parsed;

  return guard_command(name, [&] {
    const vpc::Program* program = table.find(name);
    if (!program) throw UsageError("no such program");
    vpc::Machine m;
    std::unique_ptr<vpc::FrontEnd> front;
    vpc::ScriptFrontEnd* script = nullptr;
    std::optional<vpc::FileLock> lock;  // held until the program ends: one program per state file
    as_input([&] {
      check_outputs(o);
      lock.emplace(o.state);
      if (!o.keys.empty()) {
        auto s = std::make_unique<vpc::ScriptFrontEnd>(
            vpc::parse_key_script(vpc::read_whole_file(o.keys, vpc::kKeyScriptLimit), o.keys), o.real_time);
        script = s.get();
        front = std::move(s);
      }
      vpc::load_state(m, o.state);
      // The prompt of the pause that this program carries out, drawn with the
      // machine's own text output (glyphs on a graphics page): a driver of its
      // own needs no font for it.
      if (o.prompt) show_prompt(m);
    });
    if (o.terminal) {
      std::string why;
      front = vpc::make_terminal_front_end({}, &why);
      script = nullptr;
      if (!front) throw UsageError(why);
    }
    m.set_front_end(front.get());
    if (script) script->start(m.keyboard);

    bool switched = false;
    Outcome run = guard([&] {
      try {
        (*program)(m);
      } catch (const vpc::SwitchRequest&) {
        switched = true;
      }
    });
    if (run.status == kExitSwitched && !switched)
      run = {kExitPlatformError, "the program ended without switching to another"};
    if (run.status == kExitKeysExhausted && !script && !o.terminal)
      run.message = "the program waited for a key and none was left in the state file (give keys with --keys)";
    // The front end goes first, so that the terminal is restored before any report.
    m.set_front_end(nullptr);
    front.reset();
    write_screen_outputs(m.screen, o.dump, o.png);
    if (run.status == kExitSwitched) as_input([&] { vpc::save_state(m, o.state); });
    if (run.status != kExitSwitched) std::fprintf(stderr, "%s: %s\n", name.c_str(), run.message.c_str());
    return run.status;
  });
}

}  // namespace lesson
