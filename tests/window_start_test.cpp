// lesson loads no SDL: headless and terminal runs go without it, a windowed
// run becomes lesson-window, and where SDL2 cannot be loaded the learner is
// told so and the terminal plays the lesson.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testkit.h"
#include "tests/tmux.h"

namespace {

namespace fs = std::filesystem;
using testkit::run_command;
using testkit::shell_quote;

const std::string kBin = LPC_BIN_DIR;
const std::string kDemo = std::string(LPC_SOURCE_DIR) + "/lessons/demo";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The dynamic loader lists every object it loads, dlopen'ed ones too.
TEST(WindowStart, HeadlessAndTerminalRunsLoadNoSdl) {
  const std::string headless = run_command("LD_DEBUG=libs " + shell_quote(kBin + "/lesson") + " --headless --lesson " +
                                           shell_quote(kDemo) + " --keys " + shell_quote(kDemo + "/demo-keys.txt"));
  EXPECT_TRUE(has(headless, "libc.so.6")) << "the loader's list is there";
  EXPECT_FALSE(has(headless, "libSDL2")) << headless;
  // A display named and the terminal asked for: still no SDL.
  const std::string terminal = run_command("DISPLAY=:0 LD_DEBUG=libs " + shell_quote(kBin + "/lesson") +
                                           " --terminal --lesson " + shell_quote(kDemo) + " </dev/null");
  EXPECT_TRUE(has(terminal, "lesson: no terminal")) << terminal;
  EXPECT_FALSE(has(terminal, "libSDL2")) << terminal;
}

// lesson and lesson-window in a folder of their own, with an SDL2 that cannot
// be loaded found first on the library path.
struct NoSdl {
  testkit::TempDir dir;
  std::string env;
  NoSdl() {
    fs::create_directories(dir.path() / "bin");
    for (const char* exe : {"lesson", "lesson-window"}) fs::copy_file(kBin + "/" + exe, dir.path() / "bin" / exe);
    dir.write("libs/libSDL2-2.0.so.0", "not a library");
    env = "LD_LIBRARY_PATH=" + shell_quote((dir.path() / "libs").string()) + " DISPLAY=:0 ";
  }
  std::string lesson() const { return shell_quote((dir.path() / "bin" / "lesson").string()); }
};

TEST(WindowStart, AMissingSdlIsSaidAndTheTerminalPlays) {
  NoSdl no_sdl;
  const std::string asked = run_command("(" + no_sdl.env + no_sdl.lesson() + " --window --lesson " +
                                        shell_quote(kDemo) + "; echo status $?)");
  EXPECT_TRUE(has(asked, "lesson: no window: SDL2 cannot be loaded (")) << asked;
  EXPECT_TRUE(has(asked, "libSDL2-2.0.so.0")) << asked;
  EXPECT_TRUE(has(asked, "status 2")) << asked;

  ASSERT_TRUE(testkit::tmux_available());
  testkit::Tmux tmux;
  const fs::path log = no_sdl.dir.path() / "err.txt";
  ASSERT_EQ(tmux.start(80, 25,
                       no_sdl.env + no_sdl.lesson() + " --lesson " + shell_quote(kDemo) + " 2>" +
                           shell_quote(log.string()) + "; sleep 30"),
            "");
  EXPECT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "name"); })) << tmux.screen();
  EXPECT_TRUE(has(testkit::read_text(log), "lesson: no window (SDL2 cannot be loaded")) << testkit::read_text(log);
}

TEST(WindowStart, WithoutLessonWindowBesideItLessonSaysSo) {
  testkit::TempDir dir;
  fs::copy_file(kBin + "/lesson", dir.path() / "lesson");
  const std::string out = run_command("(DISPLAY=:0 " + shell_quote((dir.path() / "lesson").string()) +
                                      " --window --lesson " + shell_quote(kDemo) + "; echo status $?)");
  EXPECT_TRUE(has(out, "lesson: no window: lesson-window is not installed beside")) << out;
  EXPECT_TRUE(has(out, "status 2")) << out;
}

}  // namespace
