// The SDL2 window front end: a streaming texture of the rendered frame,
// events turned into keys, the beep through the audio queue.
#include "frontends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <vector>

#include "frontends/window/window_keys.h"
#include "platform/error.h"

namespace vpc {

WindowLayout window_layout(int width, int height) {
  WindowLayout l;
  for (int sx = 8; sx >= 1; --sx) {
    // Of the two whole y scales around 2.4 sx, the one nearer 4:3 (the smaller on a tie).
    const int lo = 12 * sx / 5, hi = lo + 1;
    auto off = [&](int sy) { return std::abs(640.0 * sx / (200.0 * sy) - 4.0 / 3.0); };
    const int sy = off(hi) < off(lo) - 1e-9 ? hi : lo;
    if (kFrameWidth * sx <= width && kFrameHeight * sy <= height) {
      l.sx = sx;
      l.sy = sy;
      l.w = kFrameWidth * sx;
      l.h = kFrameHeight * sy;
      break;
    }
  }
  if (l.sx == 0) {
    l.w = std::min(width, height * 4 / 3);
    l.h = l.w * 3 / 4;
  }
  l.x = (width - l.w) / 2;
  l.y = (height - l.h) / 2;
  return l;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBeepHz = 800;
constexpr int kBeepMs = 150;
constexpr int kAudioRate = 44100;

bool g_window_open = false;

class SdlWindow final : public WindowFrontEnd {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
      : window_(window), renderer_(renderer), texture_(texture), epoch_(Clock::now()) {
    g_window_open = true;
    SDL_StartTextInput();
  }

  ~SdlWindow() override {
    if (audio_) SDL_CloseAudioDevice(audio_);
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    g_window_open = false;
  }

  void poll(Keyboard& keyboard) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    deliver(keyboard);
  }

  std::optional<Key> wait(Keyboard& keyboard, const Screen& screen) override {
    shown_ = &screen;
    show(screen);
    while (keys_.empty()) sleep_until_event(screen, -1);
    const Key first = keys_.front();
    keys_.pop_front();
    deliver(keyboard);
    return first;
  }

  void delay(const Screen& screen, int ms) override {
    shown_ = &screen;
    show(screen);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      sleep_until_event(screen, static_cast<int>(left));
    }
  }

  void beep() override {
    if (!audio_tried_) open_audio();
    if (!audio_) return;
    const int n = kAudioRate * kBeepMs / 1000;
    std::vector<int16_t> wave(static_cast<size_t>(n));
    const int half = kAudioRate / kBeepHz / 2;
    for (int i = 0; i < n; ++i) wave[static_cast<size_t>(i)] = (i / half) % 2 ? 6000 : -6000;
    SDL_ClearQueuedAudio(audio_);
    SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
    SDL_PauseAudioDevice(audio_, 0);
  }

  void show(const Screen& screen) override {
    shown_ = &screen;
    update_phases();
    draw(screen);
    SDL_RenderPresent(renderer_);
    drawn_generation_ = screen.generation();
    drawn_blink_ = blink_on_;
    drawn_cursor_ = cursor_on_;
    stale_ = false;
  }

  Frame read_back() override {
    Frame f;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    f.width = w;
    f.height = h;
    f.rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // Read what was drawn before it is presented; after a present the back
    // buffer's content is undefined.
    if (shown_) draw(*shown_);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, f.rgb.data(), w * 4);
    SDL_RenderPresent(renderer_);
    for (uint32_t& p : f.rgb) p &= 0xFFFFFF;
    return f;
  }

  WindowLayout layout() const override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return window_layout(w, h);
  }

  void set_fullscreen(bool on) override {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    stale_ = true;
  }
  bool fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

 private:
  void deliver(Keyboard& keyboard) {
    while (!keys_.empty()) {
      keyboard.type(keys_.front());
      keys_.pop_front();
    }
  }

  void update_phases() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count();
    blink_on_ = (ms / kBlinkPhaseMs) % 2 == 0;
    cursor_on_ = blink_on_;
  }

  int ms_to_next_phase() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count();
    return static_cast<int>(kBlinkPhaseMs - ms % kBlinkPhaseMs) + 1;
  }

  // Sleeps until an event comes, the next blink phase (while something
  // blinks) or limit_ms (-1: no limit), then brings the window up to date.
  void sleep_until_event(const Screen& screen, int limit_ms) {
    int timeout = limit_ms;
    if (screen_blinks(screen)) timeout = timeout < 0 ? ms_to_next_phase() : std::min(timeout, ms_to_next_phase());
    SDL_Event e;
    const int got = timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout);
    if (got) {
      handle(e);
      while (SDL_PollEvent(&e)) handle(e);
    }
    update_phases();
    if (stale_ || screen.generation() != drawn_generation_ || blink_on_ != drawn_blink_ || cursor_on_ != drawn_cursor_)
      show(screen);
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw StopRequest{};
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw StopRequest{};
        stale_ = true;  // exposed, resized, restored: draw again
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        stale_ = true;
        break;
      case SDL_TEXTINPUT:
        for (Key k : keys_for_text(e.text.text)) keys_.push_back(k);
        break;
      case SDL_KEYDOWN: {
        const KeyDownResult r = key_down(e.key.keysym.sym, e.key.keysym.mod);
        switch (r.action) {
          case WindowAction::key:
            keys_.push_back(r.key);
            break;
          case WindowAction::stop:
            throw StopRequest{};
          case WindowAction::toggle_fullscreen:
            if (!e.key.repeat) set_fullscreen(!fullscreen());
            break;
          case WindowAction::screenshot:
            if (!e.key.repeat) screenshot();
            break;
          case WindowAction::none:
            break;
        }
        break;
      }
      default:
        break;
    }
  }

  void draw(const Screen& screen) {
    const Frame f = render_screen(screen, blink_on_, cursor_on_);
    SDL_UpdateTexture(texture_, nullptr, f.rgb.data(), f.width * 4);
    // The output can change size before SDL has seen the window's resize
    // event; a fresh viewport always covers the whole output as it is now.
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const WindowLayout l = layout();
    const SDL_Rect dst{l.x, l.y, l.w, l.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }

  // The screen as it stands, blinking characters shown, into the first free
  // lesson-shot-N.png of the current folder; the title tells how it went.
  void screenshot() {
    if (!shown_) return;
    namespace fs = std::filesystem;
    std::string name;
    for (int n = 1;; ++n) {
      name = "lesson-shot-" + std::to_string(n) + ".png";
      std::error_code ec;
      if (!fs::exists(name, ec)) break;
    }
    try {
      write_png(render_screen(*shown_, true, true), name);
      SDL_SetWindowTitle(window_, ("Lesson - " + name + " written").c_str());
    } catch (const std::exception& e) {
      SDL_SetWindowTitle(window_, ("Lesson - no screenshot: " + std::string(e.what())).c_str());
    }
  }

  // Without sound the lesson goes on silently.
  void open_audio() {
    audio_tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
  std::deque<Key> keys_;
  const Screen* shown_ = nullptr;
  Clock::time_point epoch_;
  bool blink_on_ = true, cursor_on_ = true;
  bool drawn_blink_ = true, drawn_cursor_ = true;
  uint64_t drawn_generation_ = ~uint64_t{0};
  bool stale_ = true;
};

}  // namespace

std::unique_ptr<FrontEnd> make_window_front_end(std::string* why) {
  auto refuse = [&](const std::string& reason) -> std::unique_ptr<FrontEnd> {
    if (why) *why = reason;
    return nullptr;
  };
  auto set = [](const char* v) { return v && *v; };
  if (!set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY")) && !set(std::getenv("SDL_VIDEODRIVER")))
    return refuse("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
  if (g_window_open) return refuse("the lesson window is already open");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // every dot stays sharp
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
    return refuse(std::string("no display: ") + SDL_GetError());

  // The largest whole-number picture that fits the desktop.
  SDL_Rect usable{0, 0, 1280, 1000};
  SDL_GetDisplayUsableBounds(0, &usable);
  WindowLayout start = window_layout(usable.w * 9 / 10, usable.h * 9 / 10);
  if (start.sx == 0) start = window_layout(kFrameWidth, 2 * kFrameHeight);
  SDL_Window* window = SDL_CreateWindow("Lesson", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.w, start.h,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    const std::string e = SDL_GetError();
    SDL_Quit();
    return refuse("the window cannot be opened: " + e);
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                      kFrameWidth, kFrameHeight)
                                  : nullptr;
  if (!texture) {
    const std::string e = SDL_GetError();
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return refuse("the window cannot draw: " + e);
  }
  return std::make_unique<SdlWindow>(window, renderer, texture);
}

}  // namespace vpc
