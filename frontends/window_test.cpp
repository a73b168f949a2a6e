// The window front end: its layout and key tables, and the real window under
// Xvfb (started here when there is no display; without Xvfb the test fails).
#ifdef LPC_HAVE_WINDOW

#include "frontends/window/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "frontends/render.h"
#include "frontends/window/window_keys.h"
#include "platform/error.h"
#include "platform/key_script.h"

// Last: its X headers define names such as None.
#include <SDL_syswm.h>

// SDL and the X and GL libraries keep some allocations until the process
// ends. SDL unloads the libraries it opened, which would leave the leak
// checker with nameless frames; kept loaded, their names can be suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libSDL2\nleak:libdbus\nleak:libxcb\nleak:libGL\nleak:libEGL\nleak:_dri.so\n"
         "leak:libgallium\nleak:libLLVM\nleak:libxkbcommon\nleak:libglapi\nleak:libpulse\nleak:libasound\n";
}

namespace vpc {
namespace {

TEST(WindowLayout, WholeScalesNearestFourToThree) {
  struct Case {
    int w, h;
    WindowLayout want;
  };
  const Case cases[] = {
      {1280, 1000, {2, 5, 0, 0, 1280, 1000}},   {1920, 1080, {2, 5, 320, 40, 1280, 1000}},
      {2000, 1500, {3, 7, 40, 50, 1920, 1400}}, {3200, 2400, {5, 12, 0, 0, 3200, 2400}},
      {800, 600, {1, 2, 80, 100, 640, 400}},    {1279, 1000, {1, 2, 319, 300, 640, 400}},
      {600, 300, {0, 0, 100, 0, 400, 300}},  // too small for x1 y2: the largest 4:3 box
  };
  for (const Case& c : cases) EXPECT_EQ(window_layout(c.w, c.h), c.want) << c.w << " x " << c.h;
}

TEST(WindowKeys, KeyPressesAndActions) {
  struct Case {
    const char* name;
    SDL_Keycode sym;
    uint16_t mod;
    WindowAction action;
    Key key;
  };
  const Case cases[] = {
      {"Enter", SDLK_RETURN, 0, WindowAction::key, Key::ch(13)},
      {"keypad Enter", SDLK_KP_ENTER, 0, WindowAction::key, Key::ch(13)},
      {"Tab", SDLK_TAB, 0, WindowAction::key, Key::ch(9)},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, WindowAction::key, Key::ext(15)},
      {"Backspace", SDLK_BACKSPACE, 0, WindowAction::key, Key::ch(8)},
      {"Esc", SDLK_ESCAPE, 0, WindowAction::key, Key::ch(27)},
      {"F1", SDLK_F1, 0, WindowAction::key, Key::ext(scan::F1)},
      {"F10", SDLK_F10, 0, WindowAction::key, Key::ext(scan::F10)},
      {"Left", SDLK_LEFT, 0, WindowAction::key, Key::ext(scan::Left)},
      {"Right with Ctrl", SDLK_RIGHT, KMOD_LCTRL, WindowAction::key, Key::ext(scan::Right)},
      {"Ins", SDLK_INSERT, 0, WindowAction::key, Key::ext(scan::Ins)},
      {"Del", SDLK_DELETE, 0, WindowAction::key, Key::ext(scan::Del)},
      {"PgDn", SDLK_PAGEDOWN, 0, WindowAction::key, Key::ext(scan::PgDn)},
      {"Ctrl+A", SDLK_a, KMOD_RCTRL, WindowAction::key, Key::ch(1)},
      {"Ctrl+C stops", SDLK_c, KMOD_LCTRL, WindowAction::stop, {}},
      {"F11", SDLK_F11, 0, WindowAction::toggle_fullscreen, {}},
      {"Alt+Enter", SDLK_RETURN, KMOD_LALT, WindowAction::toggle_fullscreen, {}},
      {"F12", SDLK_F12, 0, WindowAction::screenshot, {}},
      {"a types text instead", SDLK_a, 0, WindowAction::none, {}},
  };
  for (const Case& c : cases) {
    const KeyDownResult r = key_down(c.sym, c.mod);
    EXPECT_EQ(r.action, c.action) << c.name;
    if (c.action == WindowAction::key) {
      EXPECT_EQ(r.key, c.key) << c.name;
    }
  }
  const std::vector<Key> text = keys_for_text("a\u00e9\u20ac\u2592 ");
  ASSERT_EQ(text.size(), 4u);  // the euro sign is not in the code page
  EXPECT_EQ(text[0], Key::ch('a'));
  EXPECT_EQ(text[1], Key::ch(0x82));
  EXPECT_EQ(text[2], Key::ch(0xB1));
  EXPECT_EQ(text[3], Key::ch(' '));
}

// The libraries SDL opens stay loaded, so that the leak checker can name
// (and suppress) what they keep.
void keep_display_libraries() {
  for (const char* lib :
       {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2", "libXss.so.1",
        "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX.so.0", "libEGL.so.1", "libGLX_mesa.so.0",
        "libglapi.so.0", "libdbus-1.so.3", "libpulse.so.0", "libasound.so.2", "libsndio.so.7",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    ::dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

// A display for the window: the one there is, or an Xvfb of our own.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keep_display_libraries();
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes its display number once it accepts clients (-displayfd
    // picks a free one, so that test runs side by side do not collide).
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb is needed for the window tests when there is no display "
                                    "(apt-get install xvfb)";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
      ::unsetenv("DISPLAY");
      xvfb_ = 0;
    }
  }
  void SetUp() override {
    std::string why;
    front_ = make_window_front_end(&why, "A lesson title");
    ASSERT_TRUE(front_) << why;
    window_ = dynamic_cast<WindowFrontEnd*>(front_.get());
    ASSERT_NE(window_, nullptr);
  }

  // The window's pixels, each whole-scale block checked to be one colour and
  // compared with the renderer's frame.
  void expect_window_shows(const Screen& s) {
    window_->show(s);
    const WindowLayout l = window_->layout();
    ASSERT_GT(l.sx, 0) << "the window should get a whole-number scale";
    const Frame shot = window_->read_back();
    const Frame want = render_screen(s, true, true);
    int bad = 0;
    for (int y = 0; y < kFrameHeight && bad < 5; ++y)
      for (int x = 0; x < kFrameWidth && bad < 5; ++x) {
        const uint32_t expected = want.at(x, y);
        for (int dy = 0; dy < l.sy; ++dy)
          for (int dx = 0; dx < l.sx; ++dx) {
            const uint32_t got = shot.at(l.x + x * l.sx + dx, l.y + y * l.sy + dy);
            if (got != expected && bad++ < 5)
              ADD_FAILURE() << "dot " << x << "," << y << " shows " << std::hex << got << " not " << expected;
          }
      }
    // The letterbox stays black.
    if (l.x > 0) {
      EXPECT_EQ(shot.at(l.x - 1, shot.height / 2), 0u);
    }
    if (l.y > 0) {
      EXPECT_EQ(shot.at(shot.width / 2, l.y - 1), 0u);
    }
  }

  static void push_key(SDL_Keycode sym, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
  }

  static pid_t xvfb_;
  std::unique_ptr<FrontEnd> front_;
  WindowFrontEnd* window_ = nullptr;
};
pid_t WindowTest::xvfb_ = 0;

TEST_F(WindowTest, ShowsTheRenderedFrameDotForDot) {
  Screen s;
  s.set_colours(14, 1);
  s.clear_screen();
  s.move_cursor(1, 1, 0);
  s.put_text("Objectives \x10 Benefits \xDB\xB1");
  s.set_colours(4, 7);
  s.move_cursor(25, 60);
  s.put_text("status line");
  expect_window_shows(s);

  Screen g;
  g.set_graphics_mode();
  g.set_graphics_colours(1, 1);
  g.draw_line(0, 0, 319, 199, 3);
  g.fill_box(10, 10, 50, 30, 2);
  g.move_cursor(12, 5);
  g.put_text("Yes or no");
  expect_window_shows(g);
}

TEST_F(WindowTest, EventsBecomeKeysAndClosingStops) {
  Screen s;
  Keyboard kb;
  push_text("\u00e9x");
  push_key(SDLK_F1);
  push_key(SDLK_LALT);  // a modifier alone types nothing
  push_key(SDLK_RETURN);
  const std::optional<Key> first = front_->wait(kb, s);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, Key::ch(0x82));
  std::string rest;
  for (Key k : kb.queued()) rest += key_to_script(k);
  EXPECT_EQ(rest, "x{F1}{Enter}");

  push_key(SDLK_c, KMOD_LCTRL);
  EXPECT_THROW(front_->poll(kb), StopRequest);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_THROW(front_->wait(kb, s), StopRequest);
}

// The X window's real geometry ("W x H at X,Y"), as the X server has it.
std::string x_geometry() {
  SDL_Window* win = SDL_GetWindowFromID(1);
  for (Uint32 id = 1; !win && id < 64; ++id) win = SDL_GetWindowFromID(id);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!win || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return "not an X window";
  FILE* p = ::popen(("xdotool getwindowgeometry " + std::to_string(info.info.x11.window) + " 2>&1").c_str(), "r");
  std::string out;
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) ::pclose(p);
  int x = 0, y = 0, width = 0, height = 0;
  const size_t pos = out.find("Position: "), geo = out.find("Geometry: ");
  if (pos == std::string::npos || geo == std::string::npos) return out;
  std::sscanf(out.c_str() + pos, "Position: %d,%d", &x, &y);
  std::sscanf(out.c_str() + geo, "Geometry: %dx%d", &width, &height);
  return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(x) + "," + std::to_string(y);
}

// Xvfb runs no window manager: full screen must still cover the display with
// the window itself, the picture laid out for the window's real size, and
// come back to the window as it was.
TEST_F(WindowTest, FullScreenWithoutAWindowManagerFitsTheRealWindow) {
  Screen s;
  s.set_colours(14, 1);
  s.clear_screen();
  s.move_cursor(1, 1, 0);
  s.put_text("Top left");
  s.move_cursor(25, 68);
  s.put_text("bottom right");
  Keyboard kb;
  window_->show(s);
  const std::string before = x_geometry();
  const WindowLayout windowed = window_->layout();
  SDL_Rect display{};
  SDL_GetDisplayBounds(0, &display);
  // Events may come after the key: the window is given a moment to settle.
  auto settle = [&](const std::string& geometry, const WindowLayout& layout) {
    for (int i = 0; i < 100 && (x_geometry() != geometry || !(window_->layout() == layout)); ++i) {
      front_->poll(kb);
      SDL_Delay(20);
    }
  };

  push_key(SDLK_F11);
  push_text("k");
  EXPECT_EQ(front_->wait(kb, s), Key::ch('k'));
  EXPECT_TRUE(window_->fullscreen());
  const std::string full = std::to_string(display.w) + " x " + std::to_string(display.h) + " at 0,0";
  settle(full, window_layout(display.w, display.h));
  EXPECT_EQ(x_geometry(), full);
  EXPECT_EQ(window_->layout(), window_layout(display.w, display.h));
  expect_window_shows(s);

  push_key(SDLK_RETURN, KMOD_LALT);
  push_text("j");
  EXPECT_EQ(front_->wait(kb, s), Key::ch('j'));
  EXPECT_FALSE(window_->fullscreen());
  EXPECT_TRUE(kb.queued().empty()) << "Alt+Enter is no Enter";
  settle(before, windowed);
  EXPECT_EQ(x_geometry(), before);
  EXPECT_EQ(window_->layout(), windowed);
  expect_window_shows(s);
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

TEST_F(WindowTest, F12SavesThePictureAsShownAndSaysWhereOnce) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lpc-window-shot-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  std::ofstream(dir / "lesson-shot-1.png") << "taken";
  Screen s;
  Keyboard kb;
  EXPECT_EQ(window_->title(), "A lesson title");
  push_key(SDLK_F12);
  push_text("k");
  EXPECT_EQ(front_->wait(kb, s), Key::ch('k'));
  fs::current_path(was);
  const fs::path shot = fs::canonical(dir) / "lesson-shot-2.png";
  ASSERT_TRUE(fs::exists(shot)) << "the first free number";
  const WindowLayout l = window_->layout();
  const auto [w, h] = png_size(shot);
  EXPECT_EQ(w, kFrameWidth * (l.sx >= 2 ? l.sx : 2));
  EXPECT_EQ(h, kFrameHeight * (l.sx >= 2 ? l.sy : 5));
  EXPECT_NEAR(static_cast<double>(w) / h, 4.0 / 3.0, 0.1) << w << " x " << h;
  EXPECT_EQ(window_->title(), "A lesson title \u2014 picture saved as " + shot.string());
  // The notice goes, and the lesson's title comes back.
  front_->delay(s, 4200);
  EXPECT_EQ(window_->title(), "A lesson title");
  fs::remove_all(dir);
}

// Run by WindowTest.NoSoundCardMeansSilenceAndOneLine in a process of its own.
TEST(WindowChild, DISABLED_Beeps) {
  keep_display_libraries();
  std::string why;
  auto front = make_window_front_end(&why);
  ASSERT_TRUE(front) << why;
  front->beep();
  front->beep();
  Screen s;
  front->delay(s, 200);
}

TEST_F(WindowTest, NoSoundCardMeansSilenceAndOneLine) {
  namespace fs = std::filesystem;
  const fs::path err = fs::temp_directory_path() / ("lpc-window-beep-" + std::to_string(getpid()) + ".txt");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The sound libraries that SDL unloads leave nameless allocations behind, which the
  // leak checker of the sanitizer build would print into the very stderr counted here.
  const int status = std::system(("env -u SDL_AUDIODRIVER ASAN_OPTIONS=detect_leaks=0 " + self +
                                  " --gtest_also_run_disabled_tests --gtest_filter=WindowChild.DISABLED_Beeps"
                                  " >/dev/null 2>" + err.string())
                                     .c_str());
  EXPECT_EQ(status, 0);
  std::ifstream in(err);
  std::string all, line;
  int lines = 0;
  while (std::getline(in, line)) {
    all += line + "\n";
    ++lines;
  }
  EXPECT_EQ(all.find("ALSA"), std::string::npos) << all;
  EXPECT_LE(lines, 1) << all;
  if (lines == 1) {
    EXPECT_EQ(all, "lesson: no sound device; the beeps are silent\n");
  }
  fs::remove(err);
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(WindowTest, WaitingAndDelaysSleep) {
  Screen s;  // the cursor blinks: the wait wakes for its phases
  s.set_colours(31, 1);
  s.put_text("blink");
  Keyboard kb;
  window_->show(s);
  const double before = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  front_->delay(s, 700);
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    push_text("z");
  });
  const std::optional<Key> k = front_->wait(kb, s);
  typist.join();
  const double used = cpu_seconds() - before;
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(k, Key::ch('z'));
  EXPECT_GE(waited, 1.3);
  EXPECT_LT(used, 0.25 * waited) << "CPU seconds used in " << waited << " s of waiting";
}

}  // namespace
}  // namespace vpc

#endif  // LPC_HAVE_WINDOW
