// lesson shots: the lesson played headless, the screens a reviewer needs as PNG and text, a contact sheet.
#include "tools/shots.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "common/protocol.h"
#include "driver/lesson_error.h"
#include "frontends/png/png.h"
#include "frontends/render.h"
#include "platform/cp437.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "platform/key_script.h"
#include "tools/walk.h"
#include "platform/host_file.h"
#include "play/play.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Escapes one character at a time, so the & of an entity just written is not escaped again: a<b
// becomes a&lt;b. The double quote is covered too, so the result also fits inside a double-quoted
// attribute.
std::string html_escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '<')
      o += "&lt;";
    else if (c == '>')
      o += "&gt;";
    else if (c == '&')
      o += "&amp;";
    else if (c == '"')
      o += "&quot;";
    else
      o += c;
  }
  return o;
}

void write_file(const fs::path& p, const std::string& content) { vpc::write_whole_file(p, content); }

constexpr const char* kStyle =
    "<style>body{font-family:sans-serif;background:#222;color:#ddd}"
    "figure{display:inline-block;margin:8px;vertical-align:top}"
    "img{width:640px;height:400px;image-rendering:pixelated;border:1px solid #555}"
    "figcaption{font-size:14px;max-width:640px}a{color:#9cf}"
    "pre{font-size:14px}pre a{color:#777;text-decoration:none}:target{background:#553}</style>";

// Builds the page from the finished result, so it has to run after the last shot is recorded. The
// links are relative: they work because the images, the dumps and source.html sit in the same
// folder.
std::string contact_sheet(const std::string& title, const std::string& source, const ShotsResult& r) {
  std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
                  " - screens</title>\n" + kStyle + "</head><body>\n<h1>" + html_escape(title) + "</h1>\n<p>" +
                  std::to_string(r.shots.size()) + " screens, " +
                  (r.complete ? "the lesson reached its end" : "the run ended early: " + html_escape(r.error)) +
                  ". <a href=\"source.html\">" + html_escape(source) + "</a></p>\n";
  for (const auto& s : r.shots) {
    std::string where = s.module.empty() ? "" : " (" + html_escape(s.module) + ")";
    if (s.source_line > 0)
      where += " <a href=\"source.html#L" + std::to_string(s.source_line) + "\">" + html_escape(source) + ":" +
               std::to_string(s.source_line) + "</a>";
    h += "<figure id=\"" + s.name + "\"><a href=\"" + s.name + ".png\"><img src=\"" + s.name + ".png\" alt=\"" +
         s.name + "\"></a><figcaption>" + s.name + ": <b>" + html_escape(s.frame) + "</b>" + where +
         (s.pending_pause ? ", finished" : "") + " <a href=\"" + s.name + ".txt\">text</a></figcaption></figure>\n";
  }
  return h + "</body></html>\n";
}

// Puts every source line in its own span with the id L1, L2 and so on, the targets of the contact
// sheet's links.
std::string source_page(const std::string& name, const std::string& text) {
  std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html_escape(name) + "</title>\n" +
                  kStyle + "</head><body>\n<h1>" + html_escape(name) + "</h1>\n<pre>";
  long n = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text. A text that ends in a newline
    // gets no extra empty line, because the loop stops once at reaches the size: "a\nb" and
    // "a\nb\n" both give two lines.
    if (end == std::string::npos) end = text.size();
    ++n;
    char num[24];
    std::snprintf(num, sizeof num, "%5ld", n);
    h += "<span id=\"L" + std::to_string(n) + "\"><a href=\"#L" + std::to_string(n) + "\">" + num + "</a>  " +
         html_escape(text.substr(at, end - at)) + "</span>\n";
    at = end + 1;
  }
  return h + "</pre></body></html>\n";
}

// Modules whose frames leave the screen as it was. snapshot steps back over them to find the frame
// that a pause really shows.
bool draws_nothing(const std::string& module) { return module == "persona" || module == "persona2"; }

// Sits between the machine and the real key source, and decides at each
// wait which screen is worth keeping.
class ShotsFrontEnd : public vpc::FrontEnd {
 public:
  // Keeps references only, so the machine, the plan, the running name and the result must outlive
  // this object. running changes during the play and is read afresh at each wait.
  ShotsFrontEnd(vpc::FrontEnd& inner, const LessonPlan& plan, const vpc::Machine& m, const std::string& running,
                const fs::path& out, bool every_key, ShotsResult& result)
      : inner_(inner), plan_(plan), m_(m), running_(running), out_(out), every_key_(every_key), result_(result) {}

  void poll(vpc::Keyboard& k) override { inner_.poll(k); }
  void beep() override { inner_.beep(); }
  void delay(const vpc::Screen& s, int ms) override { inner_.delay(s, ms); }

  std::optional<vpc::Key> wait(vpc::Keyboard& keyboard, const vpc::Screen& screen) override {
    // The screen is copied before the inner wait, and the key that comes back then decides what
    // happens to the copy. If the inner wait throws, this copy is dropped and the one held from
    // the wait before is left for finish().
    Pending shot = snapshot(screen);
    std::optional<vpc::Key> key = inner_.wait(keyboard, screen);
    if (every_key_) {
      emit(shot);
      return key;
    }
    if (!key && !keyboard.queued().empty()) key = keyboard.queued().front();
    // A held screen is written only when the frame has changed, since it was then the last one of
    // its frame. Within the same frame the newer screen simply takes its place.
    if (held_ && held_->step != shot.step) emit(*held_);
    held_.reset();
    const bool space = key && key->code == ' ';
    // A Space typed into a line of text is no step; one after Enter, or at a
    // pause, is.
    const bool typing = (shot.shot.program == "sheetedit" || shot.shot.program == kDriverProgram) && last_typed_;
    // Set for a character above Space typed in the same frame as the wait before. It must come
    // after typing has read the old value and before last_step_ moves on. Typing "Our first" in
    // sheetedit, the r sets it, so the Space that follows is held as text; that Space clears it,
    // so a second one straight after counts as a step.
    last_typed_ = key && key->code > ' ' && shot.step == last_step_;
    last_step_ = shot.step;
    if (space && !typing) {
      emit(shot);
    } else {
      held_ = std::move(shot);
    }
    return key;
  }

  // The last screen that no step kept: the end of the run.
  void finish() {
    // Called once the run is over, however it ended, and before the contact sheet is built, or the
    // last screen would be missing there.
    if (held_) emit(*held_);
    held_.reset();
  }

 private:
  // A complete copy of one wait, text and picture, because the screen has moved on by the time the
  // copy is written or dropped.
  struct Pending {
    Shot shot;
    std::string step;  // the frame the screen shows, as a key
    std::string dump;
    vpc::Frame picture;
  };

  Pending snapshot(const vpc::Screen& screen) {
    Pending p;
    p.shot.program = running_;
    const auto& frames = plan_.script.frames;
    long f = driver_frame(m_.block);
    p.shot.pending_pause = running_ != kDriverProgram && pause_pending(m_.block);
    // At a pending pause the screen is the one the last drawing frame left.
    if (p.shot.pending_pause)
      for (--f; f >= 0 && draws_nothing(frames[static_cast<size_t>(f)].module);) --f;
    // A number outside the script belongs to no frame. The source line stays 0, so the caption
    // gets no link.
    if (f < 0 || f >= static_cast<long>(frames.size())) {
      p.shot.frame = "sign-in";
      p.shot.module = "driver";
    } else {
      const ScriptFrame& sf = frames[static_cast<size_t>(f)];
      p.shot.frame = sf.name(static_cast<size_t>(f));
      p.shot.module = sf.module;
      if (const FrameEntry* e = sf.label.empty() ? nullptr : plan_.index.find(sf.label))
        p.shot.source_line = e->source_line;
    }
    // Taken after the step back, so the pause after a frame has the same key as the waits inside
    // it and replaces their held screen.
    p.step = std::to_string(f);
    p.dump = vpc::dump_screen(screen);
    p.picture = vpc::render_screen(screen);
    return p;
  }

  void emit(const Pending& p) {
    // Compares with the last written shot only: a screen that comes back after a different one is
    // written again, so A, B, A gives three shots.
    if (p.dump == last_dump_) return;
    last_dump_ = p.dump;
    char name[32];
    // Numbered from the shots already recorded, starting at shot-001. Three digits are a minimum:
    // the thousandth is shot-1000.
    std::snprintf(name, sizeof name, "shot-%03zu", result_.shots.size() + 1);
    Shot s = p.shot;
    s.name = name;
    write_file(out_ / (s.name + ".txt"), p.dump);
    vpc::write_png(p.picture, out_ / (s.name + ".png"));
    // Recorded after both files are written, so the contact sheet does not list a shot whose
    // writing threw.
    result_.shots.push_back(s);
  }

  vpc::FrontEnd& inner_;
  const LessonPlan& plan_;
  const vpc::Machine& m_;
  const std::string& running_;
  fs::path out_;
  bool every_key_;
  ShotsResult& result_;
  std::optional<Pending> held_;
  std::string last_dump_, last_step_;
  bool last_typed_ = false;
};

}  // namespace

ShotsResult take_shots(const fs::path& lesson_dir, const fs::path& out_dir, const ShotsOptions& options) {
  // Loaded first and outside the try below: a lesson that does not load throws to the caller
  // before the output folder is made.
  auto plan = std::make_shared<const LessonPlan>(load_lesson(lesson_dir));
  // The shots would land among the lesson's own files, and a shot-001.txt
  // of the lesson's would be replaced.
  vpc::refuse_clobbering({{out_dir, "the shots folder"}}, {{lesson_dir, "the lesson folder"}});
  std::unique_ptr<vpc::FrontEnd> keys;
  std::string running = kDriverProgram;
  vpc::Machine m;
  DriverOptions driver;
  if (options.keys.empty()) {
    keys = std::make_unique<WalkFrontEnd>(plan, m, running);
    // The walking learner gets every field filled in, so the sign-in asks nothing. A key script
    // gets only the given data and has to type the rest itself.
    driver.learner = default_learner(plan->script, options.learner);
  } else {
    auto script = std::make_unique<vpc::ScriptFrontEnd>(
        vpc::parse_key_script(read_text_file(options.keys), options.keys.string()));
    script->start(m.keyboard);
    keys = std::move(script);
    driver.learner = options.learner;
  }
  fs::create_directories(out_dir);
  ShotsResult result;
  ShotsFrontEnd front(*keys, *plan, m, running, out_dir, options.every_key, result);
  m.set_front_end(&front);
  // These three kinds of exception become the result's error text, and the shots so far still get
  // their pages. Other exceptions go on to the caller.
  try {
    run_lesson(lesson_table(plan, driver), m, &running);
    result.complete = true;
  } catch (const vpc::PlatformError& e) {
    result.error = running + ": " + e.what();
  } catch (const vpc::KeysExhausted& e) {
    result.error = std::string(e.what()) + " (in " + running + ")";
  } catch (const LessonError& e) {
    result.error = e.what();
  }
  // The machine was declared before front and outlives it, so it must let go of the pointer here.
  m.set_front_end(nullptr);
  front.finish();
  const std::string title = plan->script.title.empty() ? lesson_dir.filename().string() : plan->script.title;
  write_file(out_dir / "index.html", contact_sheet(title, plan->script.source, result));
  write_file(out_dir / "source.html",
             source_page(plan->script.source, read_text_file(lesson_dir / plan->script.source)));
  return result;
}

}  // namespace lesson
