// lesson check: every frame against the screen limits of its module.
#include "tools/check.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/frame_check.h"
#include "common/protocol.h"
#include "driver/driver.h"
#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "modules/registry.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "play/play.h"
#include "tools/lesson_source.h"
#include "tools/play_limits.h"
#include "tools/walk.h"

namespace fs = std::filesystem;

namespace lesson {

// Builds the finding from the place, the frame, the record and the message, leaving out the parts
// that are not set. Frame "quiz" of module "ask" at record 12 gives, after the place, `frame
// "quiz" (ask), record 12: ` and then the message; with record 0 the record part goes, and with no
// frame the text says just `record 12: `.
std::string Finding::text() const {
  std::string s = where(file, line, "");
  if (!frame.empty()) s += "frame \"" + frame + "\"" + (module.empty() ? "" : " (" + module + ")");
  if (record > 0) s += (frame.empty() ? "" : ", ") + std::string("record ") + std::to_string(record);
  if (!frame.empty() || record > 0) s += ": ";
  return s + (warning ? "warning: " : "") + message;
}

// Warnings stay in the report's text but are not counted here, so a report can have findings and
// still have 0 breaches.
size_t CheckReport::breaches() const {
  size_t n = 0;
  for (const auto& f : findings) n += f.warning ? 0 : 1;
  return n;
}

std::string CheckReport::text() const {
  std::string s;
  for (const auto& f : findings) s += f.text() + "\n";
  return s;
}

namespace {

// The screen each frame finds, as a learner who walks straight through the
// built lesson sees it when the frame's module starts; none where the walk
// did not get (a lesson that stops early: its own findings say why).
std::vector<std::optional<vpc::Screen>> walk_screens(const fs::path& dir) {
  std::vector<std::optional<vpc::Screen>> screens;
  try {
    auto plan = std::make_shared<const LessonPlan>(load_lesson(dir));
    // Sized once the plan is loaded, with each entry empty until its frame is reached. If loading
    // throws, the vector stays empty, so callers compare an index with its size first.
    screens.resize(plan->script.frames.size());
    vpc::Machine m;
    std::string running = kDriverProgram;
    WalkFrontEnd walk(plan, m, running);
    m.set_front_end(&walk);
    vpc::ProgramTable table = lesson_table(plan, DriverOptions{default_learner(plan->script)});
    // Copied out before the wrapper is added under the same name, because the wrapper has to call
    // the driver's own program and not itself.
    const vpc::Program inner = *table.find(kDriverProgram);
    table.add(kDriverProgram, [&](vpc::Machine& machine) {
      try {
        inner(machine);
      } catch (const vpc::SwitchRequest& s) {
        // The driver hands over to a module by throwing the switch request, so at this point the
        // screen is what the module will find. The end program is no frame's module, an index
        // outside the script is ignored, and a frame reached twice keeps its first screen.
        const long f = driver_frame(machine.block);
        if (s.program != kEndProgram && f >= 0 && static_cast<size_t>(f) < screens.size() &&
            !screens[static_cast<size_t>(f)])
          screens[static_cast<size_t>(f)] = machine.screen;
        // Thrown on so that run_lesson still makes the switch; swallowed here, the walk would not
        // get to the frame's module.
        throw;
      }
    });
    run_lesson(table, m, &running);
  } catch (const std::exception&) {
  } catch (const vpc::StopRequest&) {
  }
  return screens;
}

// Gathers the findings of one lesson. check_lesson fills dir, script, source_name and lesson
// before calling run. The module checks work on the shared FrameCheck and report through its
// callbacks, which end in add and add_file.
struct Checker {
  fs::path dir;
  LessonScript script;
  CompiledLesson lesson;
  std::string source_name;
  CheckReport report;
  FrameCheck check;

  // The frame being checked, pointing into script.frames, so that vector must not change during
  // the loop in run. It is null outside the loop, and findings made then name no frame.
  const ScriptFrame* frame = nullptr;
  size_t frame_index = 0;

  void add(long record, const std::string& msg, bool warning = false) {
    Finding f;
    f.frame = frame ? frame->name(frame_index) : "";
    f.module = frame ? frame->module : "";
    f.record = record;
    f.message = msg;
    f.warning = warning;
    if (record > 0) {
      f.file = source_name;
      f.line = lesson.line_of(record);
    } else {
      f.file = script.file_name;
      f.line = frame ? frame->line : 0;
    }
    report.findings.push_back(f);
  }
  void add_file(const std::string& file, const std::string& msg) {
    Finding f;
    f.file = file;
    f.message = msg;
    f.frame = frame ? frame->name(frame_index) : "";
    f.module = frame ? frame->module : "";
    report.findings.push_back(f);
  }

  // ---- files ----
  void load_images() {
    // Every file that a module loads, once, with the modules that load it.
    std::vector<std::pair<const LoadedFile*, std::vector<std::string>>> loaded;
    for (const ModuleProfile* m : module_profiles())
      for (const LoadedFile& f : m->files) {
        // Files are matched by name, so where several modules list one file, the first entry met
        // decides its kind, size limit and description; later ones just add their module's name.
        auto it = std::find_if(loaded.begin(), loaded.end(),
                               [&](const auto& l) { return std::string_view(l.first->name) == f.name; });
        // Inserting may move the vector's elements, so the iterator is taken from what insert
        // returns.
        if (it == loaded.end()) it = loaded.insert(loaded.end(), {&f, {}});
        it->second.push_back(m->name);
      }
    for (const auto& [f, users] : loaded) {
      const fs::path file = dir / f->name;
      if (f->kind == LoadedFile::Kind::image) {
        try {
          // When reading or checking throws, the message becomes a finding and check.images gets
          // no entry for this name.
          auto data = vpc::read_host_file(file, f->name, 1u << 16);
          check.images[f->name] = check_image_block(data, f->max_size, f->what);
        } catch (const std::exception& e) {
          add_file(file.string(), e.what());
        }
      } else if (f->kind == LoadedFile::Kind::routine) {
        // Routines are checked for presence and size, not for content. The error_code forms keep a
        // failed file query from throwing out of the whole check.
        std::error_code ec;
        if (!fs::exists(file, ec)) {
          add_file(file.string(), "missing: " + names_of(users) + " load it at start-up");
        } else if (fs::file_size(file, ec) > f->max_size) {
          add_file(file.string(), "larger than the buffer of " + std::to_string(f->max_size) + " bytes that " +
                                      std::string(f->what) + " is loaded into");
        }
      }
    }
    if (!script.logo.empty()) {
      const fs::path file = dir / script.logo;
      try {
        auto data = vpc::read_host_file(file, script.logo, 1u << 16);
        check.logo = check_image_block(data, kLogoImageSize, "logo image");
      } catch (const std::exception& e) {
        add_file(file.string(), e.what());
      }
    }
  }

  // One name stands alone, two give "a and b", three give "a, b and c".
  static std::string names_of(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i) s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return s;
  }

  bool built_match = true;  // the built files are the sources' own, so a walk through them tells about the sources

  void built_files() {
    const size_t before = report.findings.size();
    // The destructor sets built_match on every way out of built_files: it is true just when no
    // finding was added since `before`, so a stale help file or a help source that fails to
    // compile clears it too.
    struct Done {
      Checker& c;
      size_t before;
      ~Done() { c.built_match = c.report.findings.size() == before; }
    } done{*this, before};
    const fs::path dat = dir / kRecordFile, idx = dir / kIndexFile;
    std::string on_disk;
    // A file that cannot be read counts as empty text, so a missing record file gets the same
    // "does not match" finding as a stale one. The index and the help file are treated alike.
    try {
      on_disk = read_file(dat);
    } catch (const std::exception&) {
    }
    if (on_disk != lesson.record_file())
      add_file(dat.string(), "does not match " + script.source + " (run `lesson build` on the lesson)");
    std::string index;
    try {
      index = read_file(idx);
    } catch (const std::exception&) {
    }
    if (index != lesson.index.to_text())
      add_file(idx.string(), "does not match " + script.source + " (run `lesson build` on the lesson)");
    if (!script.help_source.empty()) {
      try {
        CompiledLesson help = compile_lesson_file(dir / script.help_source);
        std::string help_dat;
        try {
          help_dat = read_file(dir / kHelpFile);
        } catch (const std::exception&) {
        }
        if (help_dat != help.record_file())
          add_file((dir / kHelpFile).string(), "does not match " + script.help_source + " (run `lesson build`)");
      } catch (const LessonError& e) {
        // The error names the file already; the finding names it once.
        const std::string file = (dir / script.help_source).string();
        // With file "d/help.src", the error "d/help.src: bad line" is cut to "bad line", while
        // "d/help.src:4: bad line" keeps its line number as "4: bad line".
        std::string what = e.what();
        if (what.rfind(file + ":", 0) == 0) what.erase(0, file.size() + 1);
        if (!what.empty() && what[0] == ' ') what.erase(0, 1);
        add_file(file, what);
      }
    }
  }

  static std::string read_file(const fs::path& p) { return vpc::read_whole_file(p, vpc::kRecordFileLimit); }

  // The frame as the driver fills the block for it.
  CheckedFrame checked(const ScriptFrame& f) const {
    CheckedFrame c;
    c.layout = f.layout;
    c.args = f.args;
    c.default_pause = f.params.default_pause;
    c.status_index = f.params.status_index;
    c.sheet_frame_fg = f.params.sheet_frame_fg;
    c.sheet_colour_b = f.params.sheet_colour_b;
    c.sheet_colour_c = f.params.sheet_colour_c;
    // A frame without a label, or with one the index does not have, keeps the default record range
    // of CheckedFrame.
    if (const FrameEntry* e = f.label.empty() ? nullptr : lesson.index.find(f.label)) {
      c.first = e->first;
      c.last = e->last;
    }
    return c;
  }

  // A sign-in question whose answer no frame shows asks the learner for nothing.
  void unused_learner_fields() {
    // Reads check.slots_shown, so it has to run after all frames are checked. One shown slot is
    // enough for a field of several; a field at slot 5 with 2 slots is listed as "&5 or &6".
    for (const auto& q : script.learner) {
      const LearnerField* f = learner_field_named(q.field);
      if (!f) continue;
      bool shown = false;
      std::string slots;
      for (int k = 0; k < f->slots; ++k) {
        shown = shown || check.slots_shown.count(f->slot + k);
        slots += std::string(slots.empty() ? "" : " or ") + "&" + std::to_string(f->slot + k);
      }
      if (shown) continue;
      Finding finding;
      finding.file = script.file_name;
      finding.line = q.line;
      finding.message = "the sign-in asks for " + std::string(f->key) + " (\"" + q.prompt +
                        "\"), but no frame shows it (" + slots + " where a persona frame has filled it)";
      finding.warning = true;
      report.findings.push_back(finding);
    }
  }

  // Sets up the shared FrameCheck, then checks the files, then the frames in script order. The
  // order matters: built_files decides whether the walk is made, and load_images fills the images
  // before any module's check runs.
  void run() {
    check.dir = dir;
    check.status_texts = script.status_text;
    check.records = CheckedRecords(lesson.records);
    check.on_finding = [this](long record, const std::string& msg, bool warning) { add(record, msg, warning); };
    check.on_file_finding = [this](const std::string& file, const std::string& msg) { add_file(file, msg); };
    for (const auto& q : script.learner) {
      const LearnerField* f = learner_field_named(q.field);
      if (!f || f->slots != 1) continue;
      // The longest answer the learner can type stands in for the real one: a question with
      // max_length 12 is checked as twelve W's. Fields of several slots are skipped here and
      // filled below.
      check.longest[static_cast<size_t>(f->slot)] = std::string(static_cast<size_t>(q.max_length), 'W');
      check.asked.insert(f->slot);
    }
    // The pronouns are the same length whoever signs in.
    for (const LearnerField& f : kLearnerFields)
      for (int i = 1; f.slots > 1 && i <= f.slots; ++i)
        check.longest[static_cast<size_t>(f.slot + i - 1)] = slot_texts(f, "M")[static_cast<size_t>(i - 1)];
    built_files();
    load_images();
    // Built files that differ from the sources would show the screens of another lesson, so no
    // walk is made then and each frame is checked without a screen before it.
    const auto screens = built_match ? walk_screens(dir) : std::vector<std::optional<vpc::Screen>>{};
    std::string drew;                        // the last frame that drew on the screen
    ScreenKind screen = ScreenKind::text80;  // the sign-in screen, or a fresh machine
    for (size_t i = 0; i < script.frames.size(); ++i) {
      frame = &script.frames[i];
      frame_index = i;
      const ModuleProfile& profile = *find_module(frame->module);
      // Empty when the module sets up no screen for this layout and draws on the one it finds.
      const std::optional<ScreenKind> own = profile.screen(frame->layout);
      if (i == script.closing && !own)
        add(0,
            "the closing frame draws over the screen the frame before left, but a learner who quits reaches it from "
            "any frame; use a module that sets up its own screen");
      check.begin_frame(checked(*frame), screen);
      // Points into screens, which outlives the loop and does not change; null where the walk did
      // not reach this frame.
      check.screen_before = i < screens.size() && screens[i] ? &*screens[i] : nullptr;
      check.before_frame = drew;
      try {
        if (profile.check) profile.check(check);
      } catch (const FrameFails& e) {
        // A failure ends the checks of this frame alone; the loop goes on with the next one.
        add(e.record, "the frame fails here: " + e.message);
      }
      // Updated after the check, since begin_frame needs the kind of screen the frame finds. A
      // frame with no screen of its own passes the earlier kind on.
      screen = own.value_or(screen);
      if (profile.reads_lesson_file) drew = frame->name(i);
    }
    frame = nullptr;
    unused_learner_fields();
  }
};

}  // namespace

// Errors in loading the script or compiling the lesson source go to the caller, as there is
// nothing to check without them; a broken help source becomes a finding instead. The script comes
// first because it names the source, and the labels are resolved against the compiled index before
// run.
CheckReport check_lesson(const fs::path& dir) {
  Checker c;
  c.dir = dir;
  c.script = load_lesson_script((dir / kScriptFile).string());
  c.source_name = (dir / c.script.source).string();
  c.lesson = compile_lesson_file(dir / c.script.source);
  resolve_labels(c.script, c.lesson.index);
  c.run();
  std::optional<CompiledLesson> help;
  try {
    if (!c.script.help_source.empty()) help = compile_lesson_file(dir / c.script.help_source);
  } catch (const LessonError&) {
    // Reported by the check of the built files.
  }
  // These findings follow those of the files and frames in the report. The help pointer is null
  // when the script names no help source or it did not compile.
  for (Finding& f : play_limit_findings(c.script, c.lesson, c.source_name, help ? &*help : nullptr,
                                        (dir / c.script.help_source).string()))
    c.report.findings.push_back(std::move(f));
  return c.report;
}

}  // namespace lesson
