// The `lesson` command: its options, the front end it plays on, and the
// dispatch to the authoring subcommands.
#include "cli/lesson_command.h"

#include <cstdio>
#include <memory>

#include "cli/authoring.h"
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/outputs.h"
#include "cli/window_start.h"
#include "driver/saved_places.h"
#include "frontends/terminal.h"
#include "platform/cp437.h"
#include "platform/host_file.h"
#include "platform/key_script.h"
#include "play/play.h"
#include "tools/export_scorm.h"
#include "tools/export_web.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Parses the command line of lesson, then plays a lesson or passes the parsed options to a
// subcommand. run_lesson_command registers the options, settles the front end in its parse
// callback and dispatches; play is what remains when no subcommand was given. play checks its
// input first, may hand the process to lesson-window, builds a front end, runs the lesson on a
// vpc::Machine and reports once the front end is gone. The value automatic means that the options
// settled on no front end, which leaves the choice to these later steps.
enum class FrontKind { automatic, window, terminal, headless };

// Filled by the option parser and read by the steps of play. An empty string means that the option
// was not given: no lesson means the demo, no dump or png means no such file. real_time matters
// only to the script front end, and fresh only to runs that are not headless.
struct PlayOptions {
  std::string lesson;
  FrontKind front = FrontKind::automatic;
  std::string keys, dump, png;
  bool real_time = false;
  bool fresh = false;
};

// The last screen's files must not replace a file of the lesson or the key
// script, and must be writable: refused before the lesson starts.
void check_play_outputs(const LessonPlan& plan, const PlayOptions& o) {
  std::vector<vpc::NamedFile> inputs = lesson_files(plan.folder, plan.script, true);
  inputs.push_back({o.keys, "the key script"});
  vpc::refuse_clobbering({{o.dump, "the --dump file"}, {o.png, "the --png file"}}, inputs);
  if (!o.dump.empty()) vpc::check_replaceable(o.dump);
  if (!o.png.empty()) vpc::check_replaceable(o.png);
}

// The window of this executable: lesson-window has one, lesson none.
std::unique_ptr<vpc::FrontEnd> make_window(std::string* why, const std::string& title) {
  if (WindowMaker maker = window_maker()) return maker(why, title.empty() ? "Lesson" : title);
  *why = "this executable has no window front end";
  return nullptr;
}

// lesson has no window of its own: lesson-window takes a windowed run over
// (and this call does not return). Where it cannot, the reason; a run that
// asked for no window in particular says it and plays in the terminal.
std::string hand_over_to_window(const PlayOptions& o, const std::vector<std::string>& args,
                                const fs::path& executable) {
  // An empty result means that no hand-over was needed: this executable makes its own window, or
  // the options chose the terminal or a key script. make_front_end takes an empty reason as leave
  // to call make_window.
  if (window_maker() || (o.front != FrontKind::window && o.front != FrontKind::automatic)) return {};
  std::string why = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
  if (!display_named()) return why;
  become_window_executable(executable, args, &why);
  // A run that named --window gets no notice here; make_front_end throws the reason for it
  // instead.
  if (o.front == FrontKind::automatic)
    std::fprintf(stderr, "lesson: no window (%s); playing in the terminal\n", why.c_str());
  return why;
}

// The front end the options ask for: a window if there is one, else the
// terminal; or the key script. no_window: why lesson-window could not take over.
std::unique_ptr<vpc::FrontEnd> make_front_end(const PlayOptions& o, const std::vector<vpc::ScriptKey>& keys,
                                              const std::string& title, const std::string& no_window) {
  if (o.front == FrontKind::headless) return std::make_unique<vpc::ScriptFrontEnd>(keys, o.real_time);
  std::string why_window = no_window, why_terminal;
  std::unique_ptr<vpc::FrontEnd> front;
  if (o.front != FrontKind::terminal) {
    // A reason from the hand-over means that this executable has no window to try. With --window
    // it becomes an error; an automatic run goes on to the terminal.
    if (no_window.empty()) front = make_window(&why_window, title);
    if (!front && o.front == FrontKind::window) throw UsageError("no window: " + why_window);
  }
  if (!front) {
    front = vpc::make_terminal_front_end({}, &why_terminal);
    // The window's reason is added only if there is one: --terminal fails with "no terminal: X",
    // an automatic run with "no terminal: X; no window: Y".
    if (!front)
      throw UsageError("no terminal: " + why_terminal + (why_window.empty() ? "" : "; no window: ") + why_window);
  }
  return front;
}

int play(const PlayOptions& o, const std::map<std::string, std::string>& learner, const std::vector<std::string>& args,
         const fs::path& executable) {
  fs::path dir = o.lesson;
  if (dir.empty()) {
    dir = find_demo_lesson(executable);
    if (dir.empty())
      throw UsageError("the demo lesson was not found beside " + executable.string() + "; give --lesson DIR");
  }
  std::shared_ptr<const LessonPlan> plan;
  std::vector<vpc::ScriptKey> keys;
  // Whatever std::exception this block throws ends as a UsageError, so status 2, before a window
  // or terminal is opened. The order counts: the build must come before load_lesson, and the two
  // checks at the end need the loaded plan.
  as_input([&] {
    build_if_stale(dir);  // never the old text of a source that changed
    plan = std::make_shared<const LessonPlan>(load_lesson(dir));
    if (!o.keys.empty()) keys = vpc::parse_key_script(read_text_file(o.keys), o.keys);
    check_play_outputs(*plan, o);
    check_learner_data(plan->script, learner);
  });
  // Comes after the input checks because a successful hand-over does not return: lesson-window
  // takes over with the same args, so bad input is reported before that.
  const std::string no_window = hand_over_to_window(o, args, executable);
  std::unique_ptr<vpc::FrontEnd> front = make_front_end(o, keys, vpc::cp437::to_utf8(plan->script.title), no_window);

  vpc::Machine m;
  m.set_front_end(front.get());
  // The cast holds because make_front_end returns a ScriptFrontEnd for headless. The script types
  // into the machine's keyboard, so it can start only once m exists.
  if (o.front == FrontKind::headless) static_cast<vpc::ScriptFrontEnd*>(front.get())->start(m.keyboard);
  DriverOptions driver_options{learner};
  // A replay of a key script is no learner's visit: only interactive runs keep places.
  std::vector<std::string> notices;
  PlaceKeeping places;
  std::unique_ptr<WaitWatcher> watcher;
  if (o.front != FrontKind::headless) {
    places = use_saved_places(driver_options, *plan, saved_places_folder(), o.fresh, &notices);
    // The watcher is built on the real front end and then takes its place in the machine, carrying
    // the at_key_wait hook of places. front must stay alive while the machine can still call the
    // watcher.
    watcher = std::make_unique<WaitWatcher>(*front, m.block, places.at_key_wait);
    m.set_front_end(watcher.get());
  }
  const vpc::ProgramTable table = lesson_table(plan, driver_options);
  // run_lesson gets the address of this string, and the reports below use the name it holds when
  // the run ends. It starts as the driver's name.
  std::string running = kDriverProgram;
  const Outcome run = guard([&] {
    run_lesson(table, m, &running);
    // Skipped when run_lesson throws, so a stopped or failed run does not count as an ended
    // lesson.
    places.lesson_ended();
  });
  // The front end goes first, so that the terminal is restored before any report.
  m.set_front_end(nullptr);
  // The machine had to let go before this, since it pointed at front or at the watcher built on
  // it.
  front.reset();
  // Done after a failed run too: guard has turned the exception into an Outcome, so control gets
  // here with the last screen still in m.
  write_screen_outputs(m.screen, o.dump, o.png);
  for (const std::string& n : notices) std::fprintf(stderr, "lesson: %s\n", n.c_str());
  if (run.status != kExitSwitched) {
    // The platform's report and a fault of ours name the program that ran;
    // the rest are the lesson's.
    const bool by_program = run.status == kExitPlatformError || run.status == kExitInternalError;
    // A platform report reads "PROGRAM: message", a stop "lesson: stopped", and a key script that
    // ran out "lesson: message (in PROGRAM)".
    std::fprintf(stderr, "%s: %s%s\n", by_program ? running.c_str() : "lesson", run.message.c_str(),
                 run.status == kExitKeysExhausted ? (" (in " + running + ")").c_str() : "");
  }
  return run.status;
}

// The statuses are typed out in this help text, so a change to the kExit constants has to be
// repeated here.
const char* kFooter =
    "\nWithout a subcommand, lesson plays a lesson: the bundled demo unless --lesson\n"
    "names one, in a window if there is a display, else in the terminal.\n"
    "Exit status: 0 the lesson ended, 1 a program failed (\"program: message\"),\n"
    "2 bad usage or a faulty lesson, 3 the key script ran out, 4 an internal error,\n"
    "130 stopped.";

}  // namespace

// The parser fills the local variables bound below, the callback given to parse checks how options
// combine, and the tail dispatches. args is also passed on whole, because a hand-over to
// lesson-window needs it.
int run_lesson_command(const std::vector<std::string>& args, const fs::path& executable) {
  PlayOptions o;
  Command command("lesson", "Plays a lesson of the Lesson PC, and builds, checks and shoots lessons.",
                  "lesson [--lesson DIR] [--window | --terminal | --headless --keys SCRIPT]\n"
                  "              [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]... [--fresh]\n"
                  "              [--dump FILE] [--png FILE] [--real-time]\n"
                  "       lesson new|build|check|preview|shots|export ... (lesson --help)");
  CLI::App& app = command.app();
  app.footer(kFooter);
  app.add_option("--lesson", o.lesson, "Play the lesson in DIR")->type_name("DIR");
  // The option pointers are kept so that the callback can compare them with the parse order and
  // see which front end was named last.
  const CLI::Option* window = app.add_flag("--window")->description("Play in a window");
  const CLI::Option* terminal = app.add_flag("--terminal")->description("Play in this terminal");
  const CLI::Option* headless = app.add_flag("--headless")->description("Play without a screen, keys from --keys");
  app.add_option("--keys", o.keys, "Type the keys of a key script (plays headless)")->type_name("SCRIPT");
  app.add_option("--dump", o.dump, "Write the text dump of the last screen")->type_name("FILE");
  app.add_option("--png", o.png, "Write a picture of the last screen")->type_name("FILE");
  app.add_flag("--real-time", o.real_time, "Make scripted pauses really wait");
  app.add_flag("--fresh", o.fresh, "Start afresh; the saved place is not offered");
  const LearnerOptions play_learner(app);

  fs::path build_src, build_out;
  CLI::App& build = command.add_subcommand("build", "Compile lesson sources into records and index",
                                           "lesson build SRC|DIR [--out FILE]");
  build.add_option("SRC|DIR", build_src, "A lesson source, or a lesson folder")->type_name("")->required();
  build.add_option("--out", build_out, "The record file to write (a single source only)")->type_name("FILE");

  fs::path check_dir;
  CLI::App& check =
      command.add_subcommand("check", "Check every frame against its module's limits", "lesson check DIR");
  check.add_option("DIR", check_dir, "The lesson folder")->type_name("")->required();

  fs::path new_dir;
  CLI::App& make_new = command.add_subcommand(
      "new", "Write a lesson to start from: every module once, with comments",
      "lesson new DIR");
  make_new.add_option("DIR", new_dir, "The folder to make (it must not exist, or be empty)")->type_name("")->required();

  fs::path preview_dir;
  std::string preview_frame;
  CLI::App& preview = command.add_subcommand(
      "preview", "Play a lesson from a frame; a saved file rebuilds it and plays it again there",
      "lesson preview DIR [--frame LABEL] [--window | --terminal] [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]");
  preview.add_option("DIR", preview_dir, "The lesson folder")->type_name("")->required();
  preview.add_option("--frame", preview_frame, "Start at the frame with this label")->type_name("LABEL");
  const CLI::Option* preview_window = preview.add_flag("--window")->description("Preview in a window");
  const CLI::Option* preview_terminal = preview.add_flag("--terminal")->description("Preview in this terminal");
  const LearnerOptions preview_learner(preview);

  fs::path shots_dir, shots_keys, shots_out;
  bool every_key = false;
  CLI::App& shots = command.add_subcommand(
      "shots", "A screen per frame step of a headless run as PNG and text",
      "lesson shots DIR --out OUTDIR [--keys SCRIPT] [--every-key] [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]");
  shots.add_option("DIR", shots_dir, "The lesson folder")->type_name("")->required();
  shots.add_option("--keys", shots_keys, "A key script to play with (else a learner who walks straight through)")
      ->type_name("SCRIPT");
  shots.add_option("--out", shots_out, "The folder for the screens")->type_name("OUTDIR")->required();
  shots.add_flag("--every-key", every_key, "Every changed screen at every key wait");
  const LearnerOptions shots_learner(shots);

  fs::path export_out, export_lesson, export_player, export_scorm;
  std::string export_edition;
  bool export_single = false;
  CLI::App& exporter = command.add_subcommand(
      "export", "A lesson as a web page (a folder or one HTML file) or as a SCORM package for an LMS",
      "lesson export --web OUT [--lesson DIR] [--single-file] [--player DIR]\n"
      "       lesson export --scorm OUT.zip [--lesson DIR] [--edition 1.2|2004]");
  exporter.add_option("--web", export_out, "The folder to write (with --single-file: the HTML file)")->type_name("OUT");
  exporter.add_option("--scorm", export_scorm, "The SCORM package to write (a .zip)")->type_name("OUT.zip");
  exporter.add_option("--lesson", export_lesson, "The lesson folder (default: the demo lesson)")->type_name("DIR");
  exporter.add_flag("--single-file", export_single, "One self-contained HTML file that plays from disk");
  exporter.add_option("--player", export_player, "The built web player (default: the one beside lesson)")
      ->type_name("DIR");
  exporter.add_option("--edition", export_edition, "The SCORM edition of the package (default 1.2)")
      ->type_name("1.2|2004");

  CLI::App& help = command.add_subcommand("help", "Print this help", "lesson help");

  std::map<std::string, std::string> learner;
  const int parsed = command.parse(args, [&] {
    if (build.parsed() && !build_out.empty() && fs::is_directory(build_src))
      throw UsageError("a lesson folder takes no --out (lesson build DIR)");
    if (exporter.parsed()) {
      // Equal means both missing or both given; exactly one of the two must be there, and the
      // dispatch below relies on it.
      if (export_out.empty() == export_scorm.empty()) throw UsageError("export needs --web OUT or --scorm OUT.zip");
      if (!export_scorm.empty() && (export_single || !export_player.empty()))
        throw UsageError("--single-file and --player go with --web, not with --scorm");
      if (!export_edition.empty() && export_scorm.empty()) throw UsageError("--edition goes with --scorm");
    }
    if (shots.parsed()) learner = shots_learner.fields(shots);
    if (preview.parsed()) learner = preview_learner.fields(preview);
    if (command.chosen().get_name() != "lesson") return;
    learner = play_learner.fields(app);
    for (const CLI::Option* given : app.parse_order()) {  // the last front end named wins
      if (given == window) o.front = FrontKind::window;
      if (given == terminal) o.front = FrontKind::terminal;
      if (given == headless) o.front = FrontKind::headless;
    }
    // The order of these three rules counts: --keys alone first becomes headless and so passes the
    // next two. --headless alone fails the second; --window with --keys stays a window and fails
    // the third.
    if (!o.keys.empty() && o.front == FrontKind::automatic) o.front = FrontKind::headless;
    if (o.front == FrontKind::headless && o.keys.empty()) throw UsageError("--headless needs --keys SCRIPT");
    if (!o.keys.empty() && o.front != FrontKind::headless)
      throw UsageError("--keys plays headless; it does not go with --window or --terminal");
  });
  // A negative value means that the run goes on to the dispatch; anything else is already the exit
  // status.
  if (parsed >= 0) return parsed;

  if (help.parsed()) {
    std::fputs(app.get_formatter()->make_help(&app, "lesson", CLI::AppFormatMode::Normal).c_str(), stdout);
    return kExitSwitched;
  }
  if (build.parsed()) return run_build_command(build_src, build_out);
  if (check.parsed()) return run_check_command(check_dir);
  if (shots.parsed()) return run_shots_command(shots_dir, shots_keys, shots_out, learner, every_key);
  // The SCORM exporter takes its own argument list, so the parsed values are spelt out again:
  // OUT.zip with edition 2004 gives --scorm OUT.zip --edition 2004. Options that were not given
  // are left out of the list.
  if (exporter.parsed() && !export_scorm.empty()) {
    std::vector<std::string> scorm_args{"--scorm", export_scorm.string()};
    if (!export_lesson.empty()) scorm_args.insert(scorm_args.end(), {"--lesson", export_lesson.string()});
    if (!export_edition.empty()) scorm_args.insert(scorm_args.end(), {"--edition", export_edition});
    return run_export_scorm_command(scorm_args, executable);
  }
  if (exporter.parsed()) return run_export_command(export_out, export_lesson, export_single, export_player, executable);
  if (make_new.parsed()) return run_new_command(new_dir);
  if (preview.parsed()) {
    // Either flag alone narrows the choice; neither (or both) tries the window first.
    const bool w = preview_window->count() > 0, t = preview_terminal->count() > 0;
    // The window and terminal permissions work out as follows. Neither flag: true, true. --window:
    // true, false. --terminal: false, true. Both flags: true, true.
    return run_preview_command(preview_dir, preview_frame, learner, w || !t, t || !w, args, executable);
  }
  // Reached when no subcommand was used. guard_command catches what play throws outside its inner
  // guard, such as a UsageError from make_front_end, which gives 2; a status that play returns
  // passes through unchanged.
  return guard_command("lesson", [&] { return play(o, learner, args, executable); });
}

}  // namespace lesson
