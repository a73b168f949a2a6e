// The SDL2 window front end: a streaming texture of the rendered frame,
// events turned into keys, the beep through the audio queue.
#include "frontends/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

#include "frontends/png/png.h"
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

// Whether an X window manager runs (it names itself on the root window). SDL
// asks the window manager for full screen; without one the X window keeps
// its size while SDL believes it covers the display. libX11 is already
// loaded by SDL; its functions are looked up there, so that the build needs
// no X library of its own.
bool x11_window_manager_present(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return true;
  using InternAtom = unsigned long (*)(Display*, const char*, int);
  using GetProperty = int (*)(Display*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*,
                              int*, unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  using Root = unsigned long (*)(Display*);
  auto intern = reinterpret_cast<InternAtom>(::dlsym(x11, "XInternAtom"));
  auto get = reinterpret_cast<GetProperty>(::dlsym(x11, "XGetWindowProperty"));
  auto release = reinterpret_cast<Free>(::dlsym(x11, "XFree"));
  auto root = reinterpret_cast<Root>(::dlsym(x11, "XDefaultRootWindow"));
  bool present = true;
  if (intern && get && release && root) {
    Display* d = info.info.x11.display;
    const unsigned long check = intern(d, "_NET_SUPPORTING_WM_CHECK", 0);
    unsigned long type = 0, items = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    constexpr unsigned long kXaWindow = 33;  // XA_WINDOW
    present = get(d, root(d), check, 0, 1, 0, kXaWindow, &type, &format, &items, &after, &data) == 0 && items == 1;
    if (data) release(data);
  }
  ::dlclose(x11);
  return present;
}

// A machine without a sound card: ALSA would print its failure in many lines
// into the terminal the lesson was started from.
bool has_sound_card() {
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  return cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}

class SdlWindow final : public WindowFrontEnd {
 public:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, std::string title)
      : window_(window), renderer_(renderer), texture_(texture), title_(std::move(title)), epoch_(Clock::now()) {
    g_window_open = true;
    window_manager_ = x11_window_manager_present(window);
    SDL_SetWindowTitle(window_, title_.c_str());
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
    stale_ = true;
    if (window_manager_) {
      SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      return;
    }
    // No window manager to ask: the window itself covers the display, without
    // its border, and comes back to where it was. Its size is then real, and
    // the picture is laid out for it.
    if (on == own_fullscreen_) return;
    if (on) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_Rect display{0, 0, windowed_.w, windowed_.h};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    } else {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    own_fullscreen_ = on;
  }
  std::string title() const override { return SDL_GetWindowTitle(window_); }
  bool fullscreen() const override {
    if (!window_manager_) return own_fullscreen_;
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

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
    if (notice_shown_) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(notice_until_ - Clock::now()).count() + 1);
      timeout = timeout < 0 ? std::max(left, 0) : std::min(timeout, std::max(left, 0));
    }
    SDL_Event e;
    const int got = timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout);
    if (got) {
      handle(e);
      while (SDL_PollEvent(&e)) handle(e);
    }
    if (notice_shown_ && Clock::now() >= notice_until_) {
      SDL_SetWindowTitle(window_, title_.c_str());
      notice_shown_ = false;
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

  // A notice in the title bar for a few seconds, then the lesson's title again.
  void notice(const std::string& text) {
    SDL_SetWindowTitle(window_, (title_ + " \u2014 " + text).c_str());
    notice_until_ = Clock::now() + std::chrono::seconds(4);
    notice_shown_ = true;
  }

  // The picture as the window shows it (its whole-number scales; 2 x 5, about
  // 4:3, when the window is too small for whole scales), blinking characters
  // shown, into the first free lesson-shot-N.png of the current folder; the
  // title bar says where, once.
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
      const WindowLayout l = layout();
      write_png(scaled(render_screen(*shown_, true, true), l.sx >= 2 ? l.sx : 2, l.sx >= 2 ? l.sy : 5), name, 1);
      std::error_code ec;
      const fs::path where = fs::absolute(name, ec);
      notice("picture saved as " + (ec ? name : where.string()));
    } catch (const std::exception& e) {
      notice(std::string("no picture saved: ") + e.what());
    }
  }

  // Without sound the lesson goes on silently, with one line saying so. The
  // audio drivers are tried in SDL's order; without a sound card only those
  // that talk to a sound server (PulseAudio, PipeWire), since the others
  // print their failures through ALSA. A driver the user names in
  // SDL_AUDIODRIVER is SDL's own choice.
  void open_audio() {
    audio_tried_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen && *chosen) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    } else {
      const bool card = has_sound_card();
      for (int i = 0; i < SDL_GetNumAudioDrivers() && !audio_; ++i) {
        const std::string driver = SDL_GetAudioDriver(i);
        const bool server = driver == "pulseaudio" || driver == "pipewire";
        if (driver == "disk" || driver == "dummy" || (!card && !server)) continue;
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) continue;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
    if (!audio_) std::fprintf(stderr, "lesson: no sound device; the beeps are silent\n");
  }

  // The frame enlarged by whole numbers, dot for dot.
  static Frame scaled(const Frame& f, int sx, int sy) {
    Frame out;
    out.width = f.width * sx;
    out.height = f.height * sy;
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.rgb[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
            f.at(x / sx, y / sy);
    return out;
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  std::string title_;
  bool window_manager_ = true;
  bool own_fullscreen_ = false;
  SDL_Rect windowed_{};
  bool notice_shown_ = false;
  Clock::time_point notice_until_;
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

std::unique_ptr<FrontEnd> make_window_front_end(std::string* why, const std::string& title) {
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
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.w, start.h,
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
  return std::make_unique<SdlWindow>(window, renderer, texture, title);
}

}  // namespace vpc
