// The web player's entry point: the whole lesson (the nine programs and the
// driver on one machine) in a WebAssembly module, with a front end that draws
// into the page's canvas and takes the page's keys.
//
// The programs block in wait_key and delay_ms as they do natively. Asyncify
// turns each such wait into a return to the browser's event loop: the wait
// awaits a promise that a key press or a timer settles, and the module's stack
// is put back when it does. No thread and no SharedArrayBuffer are needed, so
// the page plays from file://, any static server and inside an LMS frame.
#include <emscripten.h>

#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/lesson_error.h"
#include "driver/progress.h"
#include "frontends/render.h"
#include "frontends/web_keys.h"
#include "modules/registry.h"
#include "platform/cp437.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "platform/host.h"

// The page's side (player.js). Each call goes to the player object that
// started the run.
EM_ASYNC_JS(int, lpc_js_sleep, (int ms), { return await Module.lpc.sleep(ms); });
EM_JS(void, lpc_js_present,
      (const uint8_t* rgba, int width, int height, int x, int y, int w, int h, const char* text, int waiting), {
        Module.lpc.present(HEAPU8.subarray(rgba, rgba + width * height * 4), x, y, w, h,
                           text ? UTF8ToString(text) : null, waiting);
      });
EM_JS(void, lpc_js_beep, (), { Module.lpc.beep(); });
EM_JS(void, lpc_js_event, (const char* name, const char* detail),
      { Module.lpc.event(UTF8ToString(name), UTF8ToString(detail)); });

namespace {

using vpc::Key;

// A rectangle of dots, empty when x1 < x0.
struct Rect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0; }
  int width() const { return empty() ? 0 : x1 - x0 + 1; }
  int height() const { return empty() ? 0 : y1 - y0 + 1; }
};

// Where two RGBA pictures of the frame differ (all of it when b is no picture).
Rect difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return Rect{0, 0, vpc::kFrameWidth - 1, vpc::kFrameHeight - 1};
  Rect r{vpc::kFrameWidth, vpc::kFrameHeight, -1, -1};
  const auto* pa = reinterpret_cast<const uint32_t*>(a.data());
  const auto* pb = reinterpret_cast<const uint32_t*>(b.data());
  for (int y = 0; y < vpc::kFrameHeight; ++y)
    for (int x = 0; x < vpc::kFrameWidth; ++x)
      if (pa[y * vpc::kFrameWidth + x] != pb[y * vpc::kFrameWidth + x]) {
        r.x0 = std::min(r.x0, x);
        r.x1 = std::max(r.x1, x);
        r.y0 = std::min(r.y0, y);
        r.y1 = std::max(r.y1, y);
      }
  return r.x1 < 0 ? Rect{} : r;
}

class WebFrontEnd final : public vpc::FrontEnd {
 public:
  void add_key(Key k) { keys_.push_back(k); }

  void poll(vpc::Keyboard& keyboard) override { deliver(keyboard); }

  std::optional<Key> wait(vpc::Keyboard& keyboard, const vpc::Screen& screen) override {
    // Every wait starts in the "on" phase of the blink, so that the cursor
    // shows at once where the learner is to type.
    phase_start_ = emscripten_get_now();
    show(screen, true);
    while (keys_.empty()) sleep(screen, -1);
    const Key first = keys_.front();
    keys_.pop_front();
    deliver(keyboard);
    return first;
  }

  void delay(const vpc::Screen& screen, int ms) override {
    show(screen, false);
    const double deadline = emscripten_get_now() + ms;
    for (;;) {
      const double left = deadline - emscripten_get_now();
      if (left <= 0) break;
      sleep(screen, static_cast<int>(left) + 1);
    }
  }

  void beep() override { lpc_js_beep(); }

 private:
  void deliver(vpc::Keyboard& keyboard) {
    while (!keys_.empty()) {
      keyboard.type(keys_.front());
      keys_.pop_front();
    }
  }

  bool blink_on() const {
    return static_cast<long>((emscripten_get_now() - phase_start_) / vpc::kBlinkPhaseMs) % 2 == 0;
  }

  // Sleeps until a key comes, the next blink phase (while something blinks)
  // or limit_ms (-1: no limit); keeps the canvas up to date.
  void sleep(const vpc::Screen& screen, int limit_ms) {
    int timeout = limit_ms;
    if (vpc::screen_blinks(screen)) {
      const double into = emscripten_get_now() - phase_start_;
      const int next = vpc::kBlinkPhaseMs - static_cast<int>(static_cast<long>(into) % vpc::kBlinkPhaseMs) + 1;
      timeout = timeout < 0 ? next : std::min(timeout, next);
    }
    lpc_js_sleep(timeout);
    if (screen.generation() != drawn_generation_ || blink_on() != drawn_blink_) show(screen, false);
  }

  // Draws the screen; only the dots that changed since the last picture go
  // to the canvas (a blink phase changes a cursor or a few cells), and the
  // text goes along only when the model changed or the program now waits.
  // The two blink phases of a screen are rendered once each.
  void show(const vpc::Screen& screen, bool waiting) {
    const bool on = blink_on();
    const bool changed = screen.generation() != cached_generation_ || !drawn_once_;
    if (changed) {
      phases_[0].clear();
      phases_[1].clear();
      cached_generation_ = screen.generation();
      shown_phase_ = -1;
      phase_rect_.reset();
    }
    std::vector<uint8_t>& rgba = phases_[on ? 1 : 0];
    if (rgba.empty()) {
      const vpc::Frame f = vpc::render_screen(screen, on, on);
      rgba.resize(f.rgb.size() * 4);
      for (size_t i = 0; i < f.rgb.size(); ++i) {
        const uint32_t c = f.rgb[i];
        rgba[4 * i] = static_cast<uint8_t>(c >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(c >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(c);
        rgba[4 * i + 3] = 255;
      }
    }
    // The rectangle of dots that differ from the picture on the canvas. The
    // two blink phases of one screen differ in the same rectangle every time.
    const int phase = on ? 1 : 0;
    Rect r;
    if (shown_phase_ == phase) {
      r = Rect{};
    } else if (shown_phase_ == 1 - phase && phase_rect_) {
      r = *phase_rect_;
    } else {
      r = difference(rgba, shown_);
      if (shown_phase_ == 1 - phase) phase_rect_ = r;
    }
    if (!r.empty()) shown_ = rgba;
    shown_phase_ = phase;
    std::string text;
    if (changed || waiting) text = vpc::dump_screen(screen);
    if (!r.empty() || !text.empty() || waiting)
      lpc_js_present(rgba.data(), vpc::kFrameWidth, vpc::kFrameHeight, r.x0, r.y0, r.width(), r.height(),
                     text.empty() ? nullptr : text.c_str(), waiting ? 1 : 0);
    drawn_generation_ = screen.generation();
    drawn_blink_ = on;
    drawn_once_ = true;
  }

  std::deque<Key> keys_;
  std::vector<uint8_t> phases_[2];  // the screen's picture in the blink's off and on phase
  std::vector<uint8_t> shown_;      // the picture on the canvas
  int shown_phase_ = -1;            // which of phases_ shown_ is (-1: a picture of another screen)
  std::optional<Rect> phase_rect_;  // where the two phases differ
  uint64_t cached_generation_ = 0;
  double phase_start_ = 0;
  uint64_t drawn_generation_ = 0;
  bool drawn_blink_ = true;
  bool drawn_once_ = false;
};

WebFrontEnd* g_front = nullptr;

void event(const char* name, const std::string& detail = {}) { lpc_js_event(name, detail.c_str()); }

std::string to_cp437(const std::string& field, const std::string& utf8) {
  auto bytes = vpc::cp437::from_utf8(utf8);
  if (!bytes) throw lesson::LessonError("learner." + field + ": \"" + utf8 + "\" has a character the PC cannot show");
  if (bytes->size() > 36) throw lesson::LessonError("learner." + field + ": at most 36 characters");
  return *bytes;
}

// The frame that the last frame boundary named: the closing frame there
// means the lesson was seen to its end (after Q it names the frame that would
// have come next).
long g_last_boundary = -1;

// The run's options from the page (JSON): the learner fields given, and an
// encoded progress record to resume from. A record that cannot be used is
// told to the page in one line and the lesson starts from its beginning.
lesson::DriverOptions driver_options(const std::string& options_json, const lesson::LessonPlan& plan) {
  lesson::DriverOptions o;
  const auto j = nlohmann::json::parse(options_json.empty() ? "{}" : options_json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw lesson::LessonError("the player's options are not a JSON object");
  if (j.contains("learner") && j["learner"].is_object()) {
    for (const auto& [field, value] : j["learner"].items()) {
      if (!value.is_string()) throw lesson::LessonError("learner." + field + " is not a text");
      o.learner[field] = to_cp437(field, value.get<std::string>());
    }
  }
  if (j.contains("resume") && j["resume"].is_string() && !j["resume"].get<std::string>().empty()) {
    std::string why;
    try {
      lesson::Progress p = lesson::decode_progress(j["resume"].get<std::string>());
      if (lesson::progress_fits(p, plan, &why)) o.resume = std::move(p);
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (!o.resume)
      event("notice", "The saved place could not be used (" + why + "); the lesson starts from the beginning.");
  }
  g_last_boundary = -1;
  o.on_frame_boundary = [](const lesson::Progress& p) {
    g_last_boundary = p.frame;
    event("progress", lesson::encode_progress(p));
  };
  // Each answer of a question frame goes to the page as it is given.
  o.on_answer = [](const lesson::Answer& a) {
    const nlohmann::json j = {{"frame", a.frame},
                              {"label", a.label},
                              {"module", a.module},
                              {"number", a.number},
                              {"question", vpc::cp437::to_utf8(a.question)},
                              {"given", vpc::cp437::to_utf8(a.given)},
                              {"expected", vpc::cp437::to_utf8(a.expected)}};
    event("answer", j.dump());
  };
  return o;
}

}  // namespace

extern "C" {

// A key press from the page. Returns 1 when the lesson takes it (the page
// then keeps the browser from acting on it), 0 when it is the browser's.
EMSCRIPTEN_KEEPALIVE int lpc_key(const char* key, int shift, int ctrl, int alt, int meta) {
  const auto k = vpc::browser_key({key, shift != 0, ctrl != 0, alt != 0, meta != 0});
  if (!k) return 0;
  if (g_front) g_front->add_key(*k);
  return 1;
}

// Plays the lesson in folder (of the module's file system) to its end.
// Returns 0 at the end, 1 on the platform's report, 2 on a faulty lesson,
// 4 on an internal error; the message goes to the page as a "fault" event.
EMSCRIPTEN_KEEPALIVE int lpc_run(const char* folder, const char* options_json) {
  WebFrontEnd front;
  g_front = &front;
  vpc::Machine m;
  m.set_front_end(&front);
  std::string running = lesson::kDriverProgram;
  int status = 0;
  try {
    const auto plan = std::make_shared<const lesson::LessonPlan>(lesson::load_lesson(folder));
    event("title", vpc::cp437::to_utf8(plan->script.title));
    vpc::ProgramTable table = lesson::module_programs();
    table.add(lesson::kDriverProgram, lesson::make_driver(plan, driver_options(options_json, *plan)));
    // The driver's switches tell the page when the closing frame starts.
    vpc::Program driver = *table.find(lesson::kDriverProgram);
    bool closing_told = false;
    table.add(lesson::kDriverProgram, [driver, plan, &closing_told](vpc::Machine& machine) {
      try {
        driver(machine);
      } catch (const vpc::SwitchRequest& s) {
        if (s.program != lesson::kEndProgram && !closing_told &&
            lesson::driver_frame(machine.block) == static_cast<long>(plan->script.closing)) {
          closing_told = true;
          event("closing", g_last_boundary == static_cast<long>(plan->script.closing) ? "seen" : "left");
        }
        throw;
      }
    });
    std::string name = lesson::kDriverProgram;
    while (name != lesson::kEndProgram) {
      running = name;
      name = vpc::run_one(table, m, name);
    }
    event("end");
  } catch (const vpc::PlatformError& e) {
    event("fault", running + ": " + e.what());
    status = 1;
  } catch (const lesson::LessonError& e) {
    event("fault", std::string("lesson: ") + e.what());
    status = 2;
  } catch (const std::exception& e) {
    event("fault", running + ": internal error: " + e.what());
    status = 4;
  }
  m.set_front_end(nullptr);
  g_front = nullptr;
  return status;
}

}  // extern "C"

int main() { return 0; }
