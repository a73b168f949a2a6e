// The lesson subcommands build, check and shots.
#include "tools/commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/runner.h"
#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "tools/check.h"
#include "tools/freshness.h"
#include "tools/lesson_source.h"
#include "tools/new_lesson.h"
#include "tools/preview.h"
#include "frontends/terminal.h"
#include "platform/error.h"

#if defined(LPC_HAVE_WINDOW) && __has_include("frontends/window/window.h")
#include "frontends/window/window.h"
// Defined only when the build asks for a window and the header can be found. run_preview_command
// tests this one name, so its call and the include above cannot disagree.
#define LESSON_PREVIEW_WINDOW 1
#endif
#include "tools/shots.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Turns the argument lists of the subcommands into calls on the lesson tools and returns the exit
// status. A command reads its arguments first and answers a wrong one with its usage line, then
// works inside a try block that turns an exception into one line on stderr. Checking and taking
// shots first bring the built files up to date, so they work on the current sources. A preview
// also has to choose a front end and give it back before it reports an error.
constexpr int kOk = 0, kFound = 1, kUsage = 2;

// Returns the status as well, so a caller can print and leave in one statement.
int usage(const char* text) {
  std::fprintf(stderr, "usage: %s\n", text);
  return kUsage;
}

// Callers pass the build itself as the last argument, so it has finished before this prints; a
// failed build throws and leaves no line that claims success.
void report_build(const fs::path& src, const fs::path& out, const CompiledLesson& l) {
  std::printf("%s: %zu records, %zu frames -> %s\n", src.string().c_str(), l.records.size(), l.index.frames.size(),
              out.string().c_str());
}

}  // namespace

// An empty note means there is nothing to tell. The note goes to stderr, which keeps stdout for
// the command's own report. Exceptions pass through, so callers run this inside their try block.
void build_if_stale(const fs::path& dir) {
  const std::string note = bring_up_to_date(dir).note();
  if (!note.empty()) std::fprintf(stderr, "lesson: %s: %s\n", dir.string().c_str(), note.c_str());
}

int run_build_command(const std::vector<std::string>& args) {
  const char* text = "lesson build SRC|DIR [--out FILE]";
  fs::path src, out;
  for (size_t i = 0; i < args.size(); ++i) {
    // A trailing --out without a value fails this test and, as it starts with "--", the next one
    // too, so it ends in the usage line.
    if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (src.empty() && args[i].rfind("--", 0) != 0) {
      src = args[i];
    } else {
      return usage(text);
    }
  }
  if (src.empty()) return usage(text);
  try {
    if (fs::is_directory(src)) {
      // A folder can produce two files under fixed names, so a single output name would not fit.
      if (!out.empty()) return usage("lesson build DIR (a lesson folder takes no --out)");
      const LessonScript script = load_lesson_script((src / kScriptFile).string());
      // The main source goes first; if it does not compile, the help source is not built either.
      report_build(src / script.source, src / kRecordFile, build_lesson_file(src / script.source, src / kRecordFile));
      if (!script.help_source.empty())
        report_build(src / script.help_source, src / kHelpFile,
                     build_lesson_file(src / script.help_source, src / kHelpFile));
    } else {
      // The records land beside the source. For a bare file name the parent path is empty, which
      // means the current folder.
      if (out.empty()) out = src.parent_path() / kRecordFile;
      report_build(src, out, build_lesson_file(src, out));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson build: %s\n", e.what());
    // A source that fails to build gives 1 here, while wrong arguments give 2.
    return kFound;
  }
  return kOk;
}

int run_check_command(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("lesson check DIR");
  try {
    // Must come before the check, which reports stale records as a breach instead of rebuilding
    // them.
    build_if_stale(args[0]);
    const CheckReport r = check_lesson(args[0]);
    // Written with fputs because the findings quote lesson text, where a percent sign must not act
    // as a format.
    std::fputs(r.text().c_str(), stdout);
    std::printf("%s: %zu breaches, %zu warnings\n", args[0].c_str(), r.breaches(), r.warnings());
    // Warnings alone still give 0, so a script can use the status as pass or fail.
    return r.breaches() == 0 ? kOk : kFound;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson check: %s\n", e.what());
    // A lesson that cannot be loaded or built gives 2, which leaves 1 to mean that breaches were
    // found.
    return kUsage;
  }
}

int run_shots_command(const std::vector<std::string>& args) {
  const char* text =
      "lesson preview DIR [--frame LABEL]   play from a frame; a saved file rebuilds and replays it\n"
      "lesson shots DIR --out OUTDIR [--keys SCRIPT] [--every-key] [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]";
  fs::path dir, out;
  ShotsOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--every-key") {
      options.every_key = true;
    } else if (i + 1 < args.size() &&
               (a == "--keys" || a == "--out" || a == "--name" || a == "--sex" || a == "--learner")) {
      // The next argument is taken as the value whatever it looks like, even if it starts with
      // "--".
      const std::string v = args[++i];
      std::string error;
      if (a == "--keys") {
        options.keys = v;
      } else if (a == "--out") {
        // The learner options are left for learner_option below, which fills options.learner or
        // explains in error why it refused.
        out = v;
      } else if (!learner_option(a, v, options.learner, &error)) {
        std::fprintf(stderr, "lesson shots: %s\n", error.c_str());
        return kUsage;
      }
    } else if (dir.empty() && a.rfind("--", 0) != 0) {
      dir = a;
    } else {
      return usage(text);
    }
  }
  if (dir.empty() || out.empty()) return usage(text);
  try {
    build_if_stale(dir);
    const ShotsResult r = take_shots(dir, out, options);
    std::printf("%zu screens -> %s\n", r.shots.size(), (out / "index.html").string().c_str());
    // A run that ended early still has its screens counted above; only the status and this message
    // tell it from a full run.
    if (!r.complete) {
      std::fprintf(stderr, "lesson shots: the run ended early: %s\n", r.error.c_str());
      return kFound;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson shots: %s\n", e.what());
    return kUsage;
  }
  return kOk;
}

int run_new_command(const std::vector<std::string>& args) {
  // An argument that starts with "--" is refused, so a mistyped option does not become a folder
  // name.
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) return usage("lesson new DIR");
  try {
    const auto files = write_new_lesson(args[0]);
    std::string list;
    // The separator goes before each name but the first, giving "a, b" with no comma at the end.
    for (const auto& f : files) list += (list.empty() ? "" : ", ") + f;
    std::printf("%s: a new lesson (%s)\nnext: lesson check %s; lesson preview %s\n", args[0].c_str(), list.c_str(),
                args[0].c_str(), args[0].c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson new: %s\n", e.what());
    return kFound;
  }
  return kOk;
}

int run_preview_command(const std::vector<std::string>& args) {
  const char* text =
      "lesson preview DIR [--frame LABEL] [--window | --terminal] [--name TEXT] [--sex M|F] [--learner FIELD=TEXT]";
  PreviewOptions o;
  // These say which front ends are allowed, and each option switches the other one off. With
  // neither option the window is tried first and then the terminal; with both, none is left and
  // the usage line is shown.
  bool window = true, terminal = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (a == "--window") {
      terminal = false;
    } else if (a == "--terminal") {
      window = false;
    } else if (a == "--frame" && i + 1 < args.size()) {
      o.frame = args[++i];
    } else if (i + 1 < args.size() && (a == "--name" || a == "--sex" || a == "--learner")) {
      if (!learner_option(a, args[++i], o.learner, &error)) {
        std::fprintf(stderr, "lesson preview: %s\n", error.c_str());
        return kUsage;
      }
    } else if (o.dir.empty() && a.rfind("--", 0) != 0) {
      o.dir = a;
    } else {
      return usage(text);
    }
  }
  if (o.dir.empty() || (!window && !terminal)) return usage(text);
  std::unique_ptr<vpc::FrontEnd> front;
  std::string why_window, why_terminal;
#ifdef LESSON_PREVIEW_WINDOW
  if (window) front = vpc::make_window_front_end(&why_window);
#else
  why_window = "this build has no window front end";
#endif
  // Has to be read before the terminal fallback, after which front no longer tells which kind it
  // is.
  const bool in_window = front != nullptr;
  // Reached with a front end still unset when the window was ruled out, failed to open or is not
  // in this build. With --window the terminal stays untried and why_terminal empty, which the
  // message below shows as "not asked for".
  if (!front && terminal) front = vpc::make_terminal_front_end({}, &why_terminal);
  if (!front) {
    std::fprintf(stderr, "lesson preview: no window: %s; no terminal: %s\n", why_window.c_str(),
                 why_terminal.empty() ? "not asked for" : why_terminal.c_str());
    return kUsage;
  }
  // In the terminal a note would land on the lesson's screen.
  if (in_window) o.say = [&](const std::string& note) { std::fprintf(stderr, "lesson preview: %s\n", note.c_str()); };
  int status = kOk;
  std::string message;
  try {
    run_preview(o, *front);
  } catch (const vpc::StopRequest&) {
    // A stop gets its own status and leaves the message empty, so nothing is printed for it.
    status = 130;
  } catch (const std::exception& e) {
    // Copied and kept, since the exception is gone by the time the front end has closed and the
    // text can be shown.
    message = e.what();
    status = kUsage;
  }
  front.reset();  // the terminal comes back before any report
  if (!message.empty()) std::fprintf(stderr, "lesson preview: %s\n", message.c_str());
  return status;
}

// Help that was asked for goes to stdout with status 0, unlike usage(). The text is separate from
// the usage strings above, so a new option has to be added in both places.
int run_help_command() {
  std::fputs(
      "lesson                        play the bundled demo lesson (a window, else the terminal)\n"
      "lesson --lesson DIR           play the lesson in DIR\n"
      "  --window | --terminal       choose the front end\n"
      "  --headless --keys SCRIPT    play without a screen, keys from a key script\n"
      "  --dump FILE, --png FILE     headless: write the last screen\n"
      "  --name TEXT, --sex M|F, --learner FIELD=TEXT   learner data (skips those sign-in questions)\n"
      "lesson new DIR                a lesson to start from: every module once, checked and playable\n"
      "lesson build SRC|DIR [--out FILE]   compile a lesson source (a lesson folder: all its sources)\n"
      "lesson check DIR              check every frame against its module's screen limits\n"
      "lesson preview DIR [--frame LABEL]   play from a frame; a saved file rebuilds and replays it\n"
      "lesson shots DIR --out OUTDIR [--keys SCRIPT] [--every-key]   a shot per frame step, with index.html\n",
      stdout);
  return kOk;
}

}  // namespace lesson
