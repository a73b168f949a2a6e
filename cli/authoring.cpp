// The lesson subcommands new, build, check, preview and shots.
#include "cli/authoring.h"

#include <cstdio>
#include <memory>

#include "cli/exit_status.h"
#include "cli/window_start.h"
#include "driver/lesson_plan.h"
#include "frontends/terminal.h"
#include "platform/error.h"
#include "tools/check.h"
#include "tools/freshness.h"
#include "tools/lesson_source.h"
#include "tools/new_lesson.h"
#include "tools/preview.h"
#include "tools/shots.h"


namespace fs = std::filesystem;

namespace lesson {
namespace {

// Runs the authoring subcommands and turns their results into printed reports and an exit status.
// Checking and shooting first go through build_if_stale, so that they work on built files that
// match the sources. The commands catch std::exception around their work and print it under their
// own name, so the caller gets a status. The preview also picks a front end, and gives it up
// before it prints an error from the run.
constexpr int kOk = 0, kFound = 1;

void report_build(const fs::path& src, const fs::path& out, const CompiledLesson& l) {
  const size_t frames = l.index.frames.size();
  // The plural ending covers the frames only: 1 gives "1 frame", 0 and 2 give "0 frames" and "2
  // frames".
  std::printf("%s: %zu records, %zu frame%s -> %s\n", src.string().c_str(), l.records.size(), frames,
              frames == 1 ? "" : "s", out.string().c_str());
}

}  // namespace

// Has no try of its own: an exception from the rebuild passes to the caller, which turns it into a
// message and a status.
void build_if_stale(const fs::path& dir) {
  const std::string note = bring_up_to_date(dir).note();
  if (!note.empty()) std::fprintf(stderr, "lesson: %s: %s\n", dir.string().c_str(), note.c_str());
}

int run_build_command(const fs::path& src, const fs::path& dest) {
  try {
    if (fs::is_directory(src)) {
      // The folder's script names the sources, so dest is not looked at here; the option parser
      // refuses --out with a folder.
      const LessonScript script = load_lesson_script((src / kScriptFile).string());
      report_build(src / script.source, src / kRecordFile, build_lesson_file(src / script.source, src / kRecordFile));
      if (!script.help_source.empty())
        report_build(src / script.help_source, src / kHelpFile,
                     build_lesson_file(src / script.help_source, src / kHelpFile));
    } else {
      // With no dest, a source lessons/a/text.src gets its record file in lessons/a.
      const fs::path out = dest.empty() ? src.parent_path() / kRecordFile : dest;
      report_build(src, out, build_lesson_file(src, out));
    }
  } catch (const std::exception& e) {
    // A source that does not compile returns 1 here, while check and shots answer an exception
    // with kExitUsage.
    std::fprintf(stderr, "lesson build: %s\n", e.what());
    return kFound;
  }
  return kOk;
}

int run_check_command(const fs::path& dir) {
  try {
    build_if_stale(dir);
    const CheckReport r = check_lesson(dir);
    std::fputs(r.text().c_str(), stdout);
    std::printf("%s: %zu breach%s, %zu warning%s\n", dir.string().c_str(), r.breaches(), r.breaches() == 1 ? "" : "es",
                r.warnings(), r.warnings() == 1 ? "" : "s");
    // Only breaches fail the check: 0 breaches and 3 warnings still return 0.
    return r.breaches() == 0 ? kOk : kFound;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson check: %s\n", e.what());
    return kExitUsage;
  }
}

int run_shots_command(const fs::path& dir, const fs::path& keys, const fs::path& out,
                      const std::map<std::string, std::string>& learner, bool every_key) {
  try {
    build_if_stale(dir);
    const ShotsResult r = take_shots(dir, out, ShotsOptions{keys, learner, every_key});
    std::printf("%zu screens -> %s\n", r.shots.size(), (out / "index.html").string().c_str());
    // A run can end early without an exception; the screens taken so far are counted above, but
    // the status is 1.
    if (!r.complete) {
      std::fprintf(stderr, "lesson shots: the run ended early: %s\n", r.error.c_str());
      return kFound;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson shots: %s\n", e.what());
    return kExitUsage;
  }
  return kOk;
}

int run_new_command(const fs::path& dir) {
  try {
    const auto files = write_new_lesson(dir);
    std::string list;
    for (const auto& f : files) list += (list.empty() ? "" : ", ") + f;
    std::printf("%s: a new lesson (%s)\nnext: lesson check %s; lesson preview %s\n", dir.string().c_str(), list.c_str(),
                dir.string().c_str(), dir.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson new: %s\n", e.what());
    return kFound;
  }
  return kOk;
}

int run_preview_command(const fs::path& dir, const std::string& frame, const std::map<std::string, std::string>& learner,
                        bool window, bool terminal, const std::vector<std::string>& args, const fs::path& executable) {
  PreviewOptions o;
  o.dir = dir;
  o.frame = frame;
  o.learner = learner;
  std::unique_ptr<vpc::FrontEnd> front;
  std::string why_window = "not asked for", why_terminal = "not asked for";
  if (window) {
    // Three cases: this executable can make a window itself, there is no display, or lesson-window
    // takes the process over.
    if (WindowMaker maker = window_maker()) {
      front = maker(&why_window, "Lesson preview");
    } else if (!display_named()) {
      why_window = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    } else {
      become_window_executable(executable, args, &why_window);  // returns only when it cannot
    }
  }
  // Read before the terminal fallback below, which also fills front; later it could not tell a
  // window from a terminal.
  const bool in_window = front != nullptr;
  if (!front && window && terminal && display_named())
    std::fprintf(stderr, "lesson preview: no window (%s); previewing in the terminal\n", why_window.c_str());
  if (!front && terminal) front = vpc::make_terminal_front_end({}, &why_terminal);
  if (!front) {
    std::fprintf(stderr, "lesson preview: no window: %s; no terminal: %s\n", why_window.c_str(), why_terminal.c_str());
    return kExitUsage;
  }
  // In the terminal a note would land on the lesson's screen.
  if (in_window) o.say = [](const std::string& note) { std::fprintf(stderr, "lesson preview: %s\n", note.c_str()); };
  int status = kOk;
  // Kept for later because front still holds the screen when the handlers run. A stop request
  // leaves it empty, so the command ends with kExitStopped and no message.
  std::string message;
  try {
    run_preview(o, *front);
  } catch (const vpc::StopRequest&) {
    status = kExitStopped;
  } catch (const std::exception& e) {
    message = e.what();
    status = kExitUsage;
  }
  front.reset();  // the terminal comes back before any report
  if (!message.empty()) std::fprintf(stderr, "lesson preview: %s\n", message.c_str());
  return status;
}

}  // namespace lesson
