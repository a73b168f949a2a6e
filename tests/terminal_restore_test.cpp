// The terminal comes back however a run in the terminal front end ends: the
// real executables in a tmux pane, ended by a signal from outside, by Ctrl+C,
// by the platform's report mid-run, or by the pane closing; stopped with
// SIGTSTP and brought back; resized around a frame. The pane's shell records
// the exit status and `stty -a`, and every byte the program wrote is kept to
// check what it wrote last. tmux is required: without it these tests fail.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/testkit.h"
#include "tests/tmux.h"

namespace {

namespace fs = std::filesystem;
using testkit::shell_quote;

// A copy of the wframe example in dir; with long_last_window its third window
// gets twelve lines, so that the last one would fall on row 26.
fs::path wframe_example(const fs::path& dir, bool long_last_window) {
  const fs::path example = fs::path(LPC_SOURCE_DIR) / "wframe/example";
  for (const char* f : {"state.json", "un3a.dat", "clrwnd2.bin"}) fs::copy_file(example / f, dir / f);
  if (long_last_window) {
    std::string records = testkit::read_text(dir / "un3a.dat");
    std::string state = testkit::read_text(dir / "state.json");
    const std::string last = "\"frame_last\": 69";
    EXPECT_EQ(records.size(), 69u * 40) << "the example's lesson file changed";
    EXPECT_EQ(records.substr(68 * 40, 1), ">") << "the third window's end marker moved";
    EXPECT_NE(state.find(last), std::string::npos);
    std::string more;
    for (int i = 0; i < 6; ++i) more += testkit::records({"  one line too many"});
    records.insert(68 * 40, more);
    state.replace(state.find(last), last.size(), "\"frame_last\": 75");
    std::ofstream(dir / "un3a.dat", std::ios::binary) << records;
    std::ofstream(dir / "state.json", std::ios::binary) << state;
  }
  return dir / "state.json";
}

// The last SGR sequence ("ESC [ params m") in bytes before end.
std::string last_sgr(const std::string& bytes, size_t end) {
  for (size_t at = bytes.rfind("\x1b[", end); at != std::string::npos;
       at = at == 0 ? std::string::npos : bytes.rfind("\x1b[", at - 1)) {
    size_t i = at + 2;
    while (i < end && (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';' || bytes[i] == ':')) ++i;
    if (i < end && bytes[i] == 'm') return bytes.substr(at, i + 1 - at);
  }
  return "";
}

// Keys one at a time, each once the screen has shown the one before: a frame
// discards keys typed ahead.
void type_keys(testkit::Tmux& tmux, const std::string& names) {
  std::istringstream in(names);
  std::string key;
  while (in >> key) {
    const std::string before = tmux.screen();
    tmux.keys(key);
    testkit::eventually([&] { return tmux.screen() != before; }, 2000);
  }
}

// A copy of the demo lesson in dir whose first frame is the windowed page,
// without the clrwnd2.bin that page loads.
fs::path lesson_without_clear_window(const fs::path& dir) {
  const fs::path lesson = dir / "demo";
  fs::copy(fs::path(LPC_SOURCE_DIR) / "lessons/demo", lesson, fs::copy_options::recursive);
  fs::remove(lesson / "clrwnd2.bin");
  std::string script = testkit::read_text(lesson / "lesson.toml");
  script = script.substr(0, script.find("[[frame]]")) +
           "[[frame]]\nmodule = \"persona2\"\n\n"
           "[[frame]]\nlabel = \"three-windows\"\nmodule = \"wframe\"\n\n"
           "[[frame]]\nlabel = \"goodbye\"\nmodule = \"gframe\"\nlayout = \"2\"\n"
           "args = [\"4\", \"3\", \"\", \"WRAP\", \"1\"]\nclosing = true\n";
  std::ofstream(lesson / "lesson.toml", std::ios::binary) << script;
  return lesson;
}

enum class Program { wframe, lesson, lesson_without_clear_window };

struct Ending {
  const char* name;
  Program program;
  int signal;                 // sent with kill(2) while the program waits for a key; 0: none
  const char* keys;           // typed before that, tmux key names, each once the one before has shown
  const char* shown;          // what the keys bring on the screen, awaited before the signal
  bool missing_clear_window;  // the wframe state's clrwnd2.bin is removed
  bool long_last_window;      // wframe's third window runs off the screen
  int exit_status;            // as the pane's shell reports it
  const char* message;        // printed by the program after the terminal is back
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class TerminalRestore : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalRestore, TheTerminalIsPutBack) {
  const Ending& e = GetParam();
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::TempDir dir;
  std::string program;
  std::string waiting_text;
  if (e.program == Program::wframe) {
    const fs::path state = wframe_example(dir.path(), e.long_last_window);
    if (e.missing_clear_window) fs::remove(dir.path() / "clrwnd2.bin");
    program = shell_quote(LPC_BIN_DIR "/wframe") + " --state " + shell_quote(state.string()) + " --terminal";
    waiting_text = "Press SPACE to continue";
  } else if (e.program == Program::lesson) {
    program = shell_quote(LPC_BIN_DIR "/lesson") + " --terminal --lesson " +
              shell_quote((fs::path(LPC_SOURCE_DIR) / "lessons/demo").string());
    waiting_text = "Your first name";
  } else {
    // Every learner text given: no sign-in, the page starts at once.
    program = shell_quote(LPC_BIN_DIR "/lesson") + " --terminal --lesson " +
              shell_quote(lesson_without_clear_window(dir.path()).string()) +
              " --name Sam --sex F --learner b=franker --learner c=Mailright --learner d=offices --learner e=Alex"
              " --learner f=manager";
  }
  ASSERT_FALSE(HasFatalFailure());
  const fs::path go = dir.path() / "go", pid = dir.path() / "pid", status = dir.path() / "status",
                 stty = dir.path() / "stty", output = dir.path() / "output";
  // The program starts once the pane's output is being recorded; no core
  // file from SIGQUIT.
  const std::string command = "while [ ! -e " + shell_quote(go.string()) + " ]; do sleep 0.02; done; ulimit -c 0; " +
                              "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + shell_quote(pid.string()) + " " + program +
                              "; echo \"exit $?\" > " + shell_quote(status.string()) + "; stty -a > " +
                              shell_quote(stty.string()) + "; sleep 120";
  testkit::Tmux tmux;
  ASSERT_EQ(tmux.start(80, 25, command), "");
  tmux.record_output(output);
  std::ofstream(go).put('\n');

  if (e.signal != 0) {
    ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find(waiting_text) != std::string::npos; }))
        << tmux.screen();
    type_keys(tmux, e.keys);
    if (*e.shown) {
      ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find(e.shown) != std::string::npos; }))
          << tmux.screen();
    }
    const int child = std::atoi(testkit::read_text(pid).c_str());
    ASSERT_GT(child, 0);  // never kill(0) or kill(-1)
    ASSERT_EQ(::kill(child, e.signal), 0);
  } else if (*e.keys) {
    ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find(waiting_text) != std::string::npos; }))
        << tmux.screen();
    type_keys(tmux, e.keys);
  }

  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(stty) && fs::file_size(stty) > 0; }))
      << "the program did not end; the pane:\n"
      << tmux.screen();
  EXPECT_EQ(testkit::read_text(status), "exit " + std::to_string(e.exit_status) + "\n");

  const std::string modes = testkit::read_text(stty);
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"})
    EXPECT_TRUE(testkit::has_word(modes, flag)) << flag << " is off:\n" << modes;
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0") << "still on the alternate screen";
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1") << "the cursor is still hidden";

  // What the program wrote last: the cursor shown, the colours reset, the
  // main screen back (and then the report, when there is one).
  ASSERT_TRUE(testkit::eventually([&] {
    const std::string b = testkit::read_text(output);
    const size_t at = b.rfind("\x1b[?1049l");
    return at != std::string::npos && (!*e.message || b.find(e.message, at) != std::string::npos);
  })) << "the program never left the alternate screen, or its report is missing";
  const std::string bytes = testkit::read_text(output);
  const size_t entered = bytes.rfind("\x1b[?1049h"), left = bytes.rfind("\x1b[?1049l");
  ASSERT_NE(entered, std::string::npos);
  EXPECT_LT(entered, left);
  const size_t shown = bytes.rfind("\x1b[?25h");
  const size_t hidden = bytes.rfind("\x1b[?25l");
  EXPECT_TRUE(shown != std::string::npos && (hidden == std::string::npos || hidden < shown)) << "cursor left hidden";
  const std::string sgr = last_sgr(bytes, left);
  EXPECT_TRUE(sgr == "\x1b[0m" || sgr == "\x1b[m") << "the last colours set: ESC" << sgr.substr(1);

  if (*e.message) {
    // Written once, after the main screen came back: never lost on the alternate screen.
    EXPECT_GT(bytes.find(e.message), left) << "the report went to the alternate screen";
    // Readable on the shell's screen, in the shell's colours.
    const std::string coloured = tmux.screen(true);
    const size_t at = coloured.find(e.message);
    ASSERT_NE(at, std::string::npos) << "no \"" << e.message << "\" in the pane:\n" << tmux.screen();
    const size_t line_start = coloured.rfind('\n', at) == std::string::npos ? 0 : coloured.rfind('\n', at) + 1;
    EXPECT_EQ(coloured.substr(line_start, coloured.find('\n', at) - line_start).find('\x1b'), std::string::npos)
        << "the report is shown in the lesson's colours";
  }
}

const Ending kEndings[] = {
    {"wframe_sigint", Program::wframe, SIGINT, "", "", false, false, 128 + SIGINT, ""},
    {"wframe_sigterm", Program::wframe, SIGTERM, "", "", false, false, 128 + SIGTERM, ""},
    {"wframe_sighup", Program::wframe, SIGHUP, "", "", false, false, 128 + SIGHUP, ""},
    {"wframe_sigquit", Program::wframe, SIGQUIT, "", "", false, false, 128 + SIGQUIT, ""},
    // After a key: the page has been drawn and redrawn.
    {"wframe_sigterm_in_second_window", Program::wframe, SIGTERM, "Space", "2. BENEFITS", false, false, 128 + SIGTERM,
     ""},
    {"lesson_sighup", Program::lesson, SIGHUP, "", "", false, false, 128 + SIGHUP, ""},
    {"lesson_sigterm_while_typing", Program::lesson, SIGTERM, "S a", "Sa", false, false, 128 + SIGTERM, ""},
    // Ctrl+C typed in the terminal: stopped, and said so.
    {"wframe_ctrl_c", Program::wframe, 0, "C-c", "", false, false, 130, "wframe: stopped"},
    {"lesson_ctrl_c", Program::lesson, 0, "C-c", "", false, false, 130, "lesson: stopped"},
    // Raised in the third window, after two keys.
    {"wframe_text_off_the_screen", Program::wframe, 0, "Space Space", "", false, true, 1,
     "wframe: Illegal function call"},
    {"wframe_clear_window_file_missing", Program::wframe, 0, "", "", true, false, 1,
     "wframe: File not found: A:clrwnd2.bin"},
    // The same report from a frame of the whole lesson, through the runner.
    {"lesson_frame_reports", Program::lesson_without_clear_window, 0, "", "", false, false, 1,
     "wframe: File not found: A:clrwnd2.bin"},
};

INSTANTIATE_TEST_SUITE_P(Endings, TerminalRestore, ::testing::ValuesIn(kEndings),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A frame survives the terminal going below 80 x 24 and back, and above
// 80 x 25 and back: the same picture, colours included, and the frame still
// takes its keys.
TEST(TerminalResize, WframeWindowComesBackWholeAfterShrinkingAndGrowing) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::TempDir dir;
  const fs::path state = wframe_example(dir.path(), false);
  const fs::path status = dir.path() / "status";
  testkit::Tmux tmux;
  ASSERT_EQ(tmux.start(80, 25,
                       shell_quote(LPC_BIN_DIR "/wframe") + " --state " + shell_quote(state.string()) +
                           " --terminal; echo \"exit $?\" > " + shell_quote(status.string()) + "; sleep 120"),
            "");
  ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find("1. OBJECTIVES") != std::string::npos; }))
      << tmux.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string before = tmux.screen(true);
  const std::string cursor = tmux.format("#{cursor_y},#{cursor_x}");

  tmux.command("resize-window -t t -x 70 -y 20");
  EXPECT_TRUE(testkit::eventually([&] { return tmux.screen().find("this one is 70") != std::string::npos; }))
      << tmux.screen();
  tmux.keys("Space");  // typed while the picture cannot be seen: dropped
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tmux.command("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(testkit::eventually([&] { return tmux.screen(true) == before; })) << "before:\n"
                                                                                << before << "after:\n"
                                                                                << tmux.screen(true);
  EXPECT_EQ(tmux.format("#{cursor_y},#{cursor_x}"), cursor);

  // Larger: the whole page once, its first and last rows too.
  tmux.command("resize-window -t t -x 100 -y 30");
  auto whole_page = [&] {
    const std::string s = tmux.screen();
    return s.find("OBJECTIVES, BENEFITS AND FEATURES") != std::string::npos &&
           s.find("Press SPACE to continue") != std::string::npos && s.find("1. OBJECTIVES") != std::string::npos &&
           s.find("1. OBJECTIVES") == s.rfind("1. OBJECTIVES");
  };
  EXPECT_TRUE(testkit::eventually(whole_page)) << tmux.screen();
  tmux.command("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(testkit::eventually([&] { return tmux.screen(true) == before; })) << "before:\n"
                                                                                << before << "after:\n"
                                                                                << tmux.screen(true);
  EXPECT_EQ(tmux.format("#{cursor_y},#{cursor_x}"), cursor);

  tmux.keys("Space");
  EXPECT_TRUE(testkit::eventually([&] { return tmux.screen().find("2. BENEFITS") != std::string::npos; }))
      << tmux.screen();
  tmux.keys("Space");
  EXPECT_TRUE(testkit::eventually([&] { return fs::exists(status) && fs::file_size(status) > 0; })) << tmux.screen();
  EXPECT_EQ(testkit::read_text(status), "exit 0\n");
}

// The terminal going away (its pane closed) ends the program, also when
// SIGHUP is ignored (nohup): the input closes, and nothing keeps it waiting
// on a terminal that will never answer.
bool ended(int pid) {
  const std::string stat = testkit::read_text("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z";
}

bool ignores_sighup(int pid) {
  const std::string status = testkit::read_text("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigIgn:");
  return at != std::string::npos && (std::stoull(status.substr(at + 7), nullptr, 16) & (1ull << (SIGHUP - 1))) != 0;
}

TEST(TerminalClosing, TheProgramEndsWhenItsPaneIsClosed) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  for (const char* hangup : {"", "trap '' HUP; "}) {
    SCOPED_TRACE(*hangup ? "SIGHUP ignored" : "SIGHUP as it comes");
    testkit::TempDir dir;
    const fs::path state = wframe_example(dir.path(), false), pid = dir.path() / "pid";
    testkit::Tmux tmux;
    ASSERT_EQ(tmux.start(80, 25,
                         // The program is the pane's process: nothing outlives the pane.
                         std::string(hangup) + "exec sh -c 'echo $$ > \"$0\"; exec \"$@\"' " +
                             shell_quote(pid.string()) + " " + shell_quote(LPC_BIN_DIR "/wframe") + " --state " +
                             shell_quote(state.string()) + " --terminal"),
              "");
    ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find("1. OBJECTIVES") != std::string::npos; }))
        << tmux.screen();
    const int child = std::atoi(testkit::read_text(pid).c_str());
    ASSERT_GT(child, 0);
    ASSERT_FALSE(ended(child));
    EXPECT_EQ(ignores_sighup(child), *hangup != 0);
    tmux.command("kill-pane -t t");
    EXPECT_TRUE(testkit::eventually([&] { return ended(child); }, 3000)) << "still running on a closed terminal";
    if (!ended(child)) ::kill(child, SIGKILL);
  }
}

// Stopped from outside under a shell with job control: the shell gets its
// screen back while the program is stopped, and after `fg` the frame is
// drawn again and takes its keys one by one (raw mode is back).
TEST(TerminalJobControl, StoppedWithSigtstpAndBroughtBackWithFg) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::TempDir dir;
  const fs::path state = wframe_example(dir.path(), false), status = dir.path() / "status";
  testkit::Tmux tmux;
  ASSERT_EQ(tmux.start(80, 25,
                       "exec env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=" + shell_quote(dir.path().string()) +
                           " PS1='ready$ ' bash --norc --noprofile -i"),
            "");
  ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find("ready$") != std::string::npos; })) << tmux.screen();
  tmux.text(shell_quote(LPC_BIN_DIR "/wframe") + " --state " + shell_quote(state.string()) + " --terminal");
  tmux.keys("Enter");
  ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find("1. OBJECTIVES") != std::string::npos; }))
      << tmux.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string frame = tmux.screen(true);
  // The shell's one child is the program.
  const std::string shell = tmux.format("#{pane_pid}");
  const std::string child = testkit::read_text("/proc/" + shell + "/task/" + shell + "/children");
  ASSERT_GT(std::atoi(child.c_str()), 0) << child;
  ASSERT_EQ(::kill(std::atoi(child.c_str()), SIGTSTP), 0);

  EXPECT_TRUE(testkit::eventually([&] { return tmux.screen().find("Stopped") != std::string::npos; })) << tmux.screen();
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0") << "the shell is left on the alternate screen";
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1") << "the shell is left without a cursor";

  tmux.text("fg");
  tmux.keys("Enter");
  EXPECT_TRUE(testkit::eventually([&] { return tmux.screen(true) == frame; })) << "before:\n"
                                                                               << frame << "after fg:\n"
                                                                               << tmux.screen(true);
  EXPECT_EQ(tmux.format("#{alternate_on}"), "1");
  tmux.keys("Space");  // no Enter: only raw input delivers it
  EXPECT_TRUE(testkit::eventually([&] { return tmux.screen().find("2. BENEFITS") != std::string::npos; }))
      << tmux.screen();
  tmux.keys("Space");
  EXPECT_TRUE(testkit::eventually([&] { return tmux.format("#{alternate_on}") == "0"; })) << tmux.screen();
  // $? of fg is the program's own status.
  tmux.text("echo \"exit $?\" > " + shell_quote(status.string()));
  tmux.keys("Enter");
  EXPECT_TRUE(testkit::eventually([&] { return fs::exists(status) && fs::file_size(status) > 0; })) << tmux.screen();
  EXPECT_EQ(testkit::read_text(status), "exit 0\n");
}

}  // namespace

// What a terminal sends back of its own accord (title and colour replies,
// capability reports, mouse events) never reaches the lesson as typing: the
// sign-in's field shows only what the learner typed.
TEST(TerminalInput, RepliesAndMouseReportsAreNotTyped) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::Tmux tmux;
  ASSERT_EQ(tmux.start(80, 25,
                       shell_quote(LPC_BIN_DIR "/lesson") + " --terminal --lesson " +
                           shell_quote((fs::path(LPC_SOURCE_DIR) / "lessons/demo").string()) + "; sleep 120"),
            "");
  ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find("Your first name") != std::string::npos; }))
      << tmux.screen();
  auto send_bytes = [&](const std::string& bytes) {
    std::string hex;
    char b[4];
    for (unsigned char c : bytes) {
      std::snprintf(b, sizeof b, "%02x ", c);
      hex += b;
    }
    tmux.command("send-keys -t t -H " + hex);
  };
  tmux.text("S");
  send_bytes("\x1b]11;rgb:0000/0000/0000\x07");  // OSC colour reply, BEL
  send_bytes("\x1b]l title\x1b\\");              // OSC title reply, ST
  send_bytes("\x1bP1$r0m\x1b\\");                // DCS reply
  send_bytes("\x1b_Gi=1;OK\x1b\\");              // APC reply
  send_bytes("\x1b[M !!");                       // X10 mouse press at 1,1
  tmux.text("am");
  ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find("Sam") != std::string::npos; })) << tmux.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string screen = tmux.screen();
  std::string row;
  std::istringstream lines(screen);
  for (std::string l; std::getline(lines, l);)
    if (l.find("Your first name") != std::string::npos) row = l;
  EXPECT_NE(row.find("Sam"), std::string::npos) << screen;
  for (const char* junk : {"rgb", "title", "$r", "Gi=", "OK", "!!", "]", "\\"})
    EXPECT_EQ(row.find(junk), std::string::npos) << "typed into the field: " << junk << "\n" << row;
  tmux.keys("C-c");
}

// SIGKILL cannot be caught: the program has no chance to put the terminal
// back, and the shell is left on the alternate screen in raw mode. `reset`
// brings the modes back and `tput rmcup` the main screen (tmux keeps the
// alternate screen through a reset), as the README tells the learner.
TEST(TerminalKill, SigkillLeavesTheTerminalAndResetBringsItBack) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::TempDir dir;
  const fs::path state = wframe_example(dir.path(), false), pid = dir.path() / "pid", before = dir.path() / "before",
                 after = dir.path() / "after";
  testkit::Tmux tmux;
  ASSERT_EQ(tmux.start(80, 25,
                       "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + shell_quote(pid.string()) + " " +
                           shell_quote(LPC_BIN_DIR "/wframe") + " --state " + shell_quote(state.string()) +
                           " --terminal; stty -a > " + shell_quote(before.string()) +
                           "; reset; tput rmcup; stty -a > " + shell_quote(after.string()) + "; sleep 120"),
            "");
  ASSERT_TRUE(testkit::eventually([&] { return tmux.screen().find("1. OBJECTIVES") != std::string::npos; }))
      << tmux.screen();
  const std::string state_before = testkit::read_text(state);
  const int child = std::atoi(testkit::read_text(pid).c_str());
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(after) && fs::file_size(after) > 0; }, 10000))
      << tmux.screen();
  // What the kill left: raw mode (no echo, no canonical input).
  const std::string left = testkit::read_text(before);
  EXPECT_TRUE(testkit::has_word(left, "-icanon") && testkit::has_word(left, "-echo")) << left;
  // And what reset and tput rmcup gave back.
  const std::string modes = testkit::read_text(after);
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"})
    EXPECT_TRUE(testkit::has_word(modes, flag)) << flag << " is off after reset:\n" << modes;
  EXPECT_TRUE(testkit::eventually([&] { return tmux.format("#{alternate_on}") == "0"; }))
      << "still on the alternate screen";
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
  EXPECT_EQ(testkit::read_text(state), state_before) << "the killed program's state file changed";
}
