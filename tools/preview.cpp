// lesson preview: play from a frame, replay on every save.
#include "tools/preview.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "play/play.h"
#include "common/protocol.h"
#include "driver/driver.h"
#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/screen.h"
#include "tools/freshness.h"
#include "tools/walk.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Unwinds the running program when a watched file changed.
struct Replay {};

// The time and size of every watched file: a save changes one of them.
class Watch {
 public:
  explicit Watch(fs::path dir) : dir_(std::move(dir)) { seen_ = look(); }
  bool changed() {
    auto now = look();
    if (now == seen_) return false;
    seen_ = std::move(now);
    return true;
  }

 private:
  using Stamp = std::vector<std::pair<fs::file_time_type, std::uintmax_t>>;
  Stamp look() const {
    Stamp s;
    for (const fs::path& p : watched_files(dir_)) {
      std::error_code ec;
      const auto t = fs::last_write_time(p, ec);
      const auto n = ec ? 0 : fs::file_size(p, ec);
      s.emplace_back(ec ? fs::file_time_type{} : t, n);
    }
    return s;
  }
  fs::path dir_;
  Stamp seen_;
};

// Walks headless to the frame, then hands every wait to the live front end,
// looking at the files while the learner reads.
class PreviewFrontEnd : public vpc::FrontEnd {
 public:
  PreviewFrontEnd(vpc::FrontEnd& live, WalkFrontEnd& walk, const vpc::Machine& m, const std::string& running,
                  long target, Watch& watch, int poll_ms)
      : live_(live), walk_(walk), m_(m), running_(running), target_(target), watch_(watch), poll_ms_(poll_ms) {}

  void poll(vpc::Keyboard& k) override {
    if (!walking_) live_.poll(k);
  }
  void beep() override {
    if (!walking_) live_.beep();
  }
  void delay(const vpc::Screen& s, int ms) override {
    if (!walking_) live_.delay(s, ms);
  }

  std::optional<vpc::Key> wait(vpc::Keyboard& keyboard, const vpc::Screen& screen) override {
    if (walking_ && !reached()) return walk_.wait(keyboard, screen);
    walking_ = false;
    for (;;) {
      live_.poll(keyboard);
      if (!keyboard.queued().empty()) return std::nullopt;
      if (watch_.changed()) throw Replay{};
      live_.delay(screen, poll_ms_);
    }
  }

  bool walking() const { return walking_; }

 private:
  // The frame's own first wait, past the pause the frame before left; or,
  // for a frame without a wait of its own, the first wait after it.
  bool reached() const {
    const long f = driver_frame(m_.block);
    if (f > target_) return true;
    return f == target_ && (running_ == kDriverProgram || !pause_pending(m_.block));
  }

  vpc::FrontEnd& live_;
  WalkFrontEnd& walk_;
  const vpc::Machine& m_;
  const std::string& running_;
  long target_;
  Watch& watch_;
  int poll_ms_;
  bool walking_ = true;
};

// A text page of the preview's own (a build error, the end of the lesson)
// that stays until a watched file changes or the learner leaves with Esc.
// Returns false when the learner left.
bool hold_page(vpc::FrontEnd& live, Watch& watch, int poll_ms, const std::string& title, const std::string& message,
               const std::string& hint) {
  vpc::Machine m;
  vpc::Screen& s = m.screen;
  s.set_text_mode(80);
  s.set_colours(15, 1);
  s.clear_screen();
  auto line = [&](int row, const std::string& text, int fg) {
    if (row > vpc::kRows) return;
    s.set_colours(fg, 1);
    s.move_cursor(row, 1, 0);
    s.put_text(text.substr(0, 80));
  };
  line(1, title, 14);
  int row = 3;
  // The message as the PC shows it, wrapped at 80 columns, line ends kept.
  std::string text = vpc::cp437::from_utf8(message).value_or(message);
  size_t at = 0;
  while (at < text.size() && row <= 22) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end - at > 80) {
      const size_t space = text.rfind(' ', at + 80);
      end = space != std::string::npos && space > at ? space : at + 80;
    }
    line(row++, text.substr(at, end - at), 15);
    at = end < text.size() && (text[end] == '\n' || text[end] == ' ') ? end + 1 : end;
  }
  line(25, hint, 7);
  m.set_front_end(&live);
  for (;;) {
    live.poll(m.keyboard);
    while (!m.keyboard.queued().empty()) {
      const std::string k = m.poll_key();
      if (k == "\x1b") {
        m.set_front_end(nullptr);
        return false;
      }
    }
    if (watch.changed()) {
      m.set_front_end(nullptr);
      return true;
    }
    live.delay(s, poll_ms);
  }
}

long frame_of(const LessonPlan& plan, const std::string& label, long fallback) {
  const auto& frames = plan.script.frames;
  for (size_t i = 0; i < frames.size(); ++i)
    if (!label.empty() && frames[i].label == label) return static_cast<long>(i);
  if (fallback >= static_cast<long>(frames.size())) fallback = static_cast<long>(frames.size()) - 1;
  return fallback < 0 ? 0 : fallback;
}

}  // namespace

std::vector<fs::path> watched_files(const fs::path& dir) {
  std::vector<fs::path> files = {dir / kScriptFile, dir / kMarkerFile, dir / kRoutineFile};
  try {
    const LessonScript s = load_lesson_script((dir / kScriptFile).string());
    for (const std::string* f : {&s.source, &s.help_source, &s.logo})
      if (!f->empty()) files.push_back(dir / *f);
  } catch (const std::exception&) {
    // A script that does not read: its own saving is what to wait for, and
    // the sources of the lesson's usual names with it.
    files.push_back(dir / "lesson.src");
    files.push_back(dir / "help.src");
  }
  return files;
}

long run_preview(const PreviewOptions& o, vpc::FrontEnd& live) {
  Watch watch(o.dir);
  std::string label = o.frame;
  long index = 0;
  long starts = 0;
  bool first = true;
  const std::string leave = "Save a file of the lesson to play it again; Esc leaves the preview.";
  for (;;) {
    std::shared_ptr<const LessonPlan> plan;
    try {
      const std::string note = bring_up_to_date(o.dir).note();
      if (!note.empty() && o.say) o.say(note);
      plan = std::make_shared<const LessonPlan>(load_lesson(o.dir));
    } catch (const std::exception& e) {
      if (!hold_page(live, watch, o.poll_ms, "lesson preview: the lesson does not build", e.what(), leave))
        return starts;
      continue;
    }
    if (first && !label.empty() && !plan->index.find(label)) {
      bool in_script = false;
      for (const auto& f : plan->script.frames) in_script = in_script || f.label == label;
      if (!in_script) throw LessonError(where(plan->script.file_name, 0, "no frame labelled \"" + label + "\""));
    }
    first = false;
    index = frame_of(*plan, label, index);

    vpc::Machine m;
    std::string running = kDriverProgram;
    WalkFrontEnd walk(plan, m, running);
    PreviewFrontEnd front(live, walk, m, running, index, watch, o.poll_ms);
    m.set_front_end(&front);
    ++starts;
    std::string ended;
    try {
      run_lesson(lesson_table(plan, DriverOptions{default_learner(plan->script, o.learner)}), m, &running);
      ended = "The lesson ended.";
    } catch (const Replay&) {
      // Replay to the frame on view; by its label, should frames move.
      const long f = driver_frame(m.block);
      index = f < 0 ? 0 : f;
      label = plan->script.frames[static_cast<size_t>(index)].label;
      m.set_front_end(nullptr);
      continue;
    } catch (const vpc::PlatformError& e) {
      ended = running + ": " + e.what();
    } catch (const LessonError& e) {
      ended = e.what();
    } catch (const vpc::KeysExhausted&) {
      ended = "The frames before \"" + plan->script.frames[static_cast<size_t>(index)].name(static_cast<size_t>(index)) +
              "\" never reached it.";
    }
    m.set_front_end(nullptr);
    if (!hold_page(live, watch, o.poll_ms, "lesson preview", ended, leave)) return starts;
  }
}

}  // namespace lesson
