// The real terminal front end inside tmux: the test binary starts itself in a
// detached tmux session (the disabled TerminalChild test is that child), types
// with send-keys and reads the screen with capture-pane. tmux is required:
// without it these tests fail, they never pass by skipping.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "frontends/terminal.h"
#include "platform/error.h"
#include "platform/key_script.h"
#include "platform/machine.h"

namespace vpc {
namespace {

namespace fs = std::filesystem;

// The file is opened and closed for each line, so the parent can read a line as soon as it is
// logged, and lines already written survive a killed child. If the file cannot be opened the line
// is dropped.
void log_line(const char* path, const std::string& line) {
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
}

// The child: a small screen, then every key logged until q (or Ctrl+C).
TEST(TerminalChild, DISABLED_RunInTerminal) {
  // The parent passes the log's path in the environment. Run by hand without it, the test fails
  // here before it touches the terminal.
  const char* log = std::getenv("LPC_CHILD_LOG");
  ASSERT_NE(log, nullptr) << "started only by the Tmux tests";
  const char* cursor_row = std::getenv("LPC_CHILD_CURSOR_ROW");
  Machine m;
  m.screen.set_colours(14, 1);
  m.screen.clear_screen();
  m.screen.move_cursor(1, 1);
  m.screen.put_text("Terminal check \x01");
  m.screen.move_cursor(25, 2);
  m.screen.put_text("Press keys; q ends");
  m.screen.move_cursor(cursor_row ? std::atoi(cursor_row) : 12, 40);
  std::string why;
  auto front = make_terminal_front_end({}, &why);
  ASSERT_TRUE(front) << why;
  m.set_front_end(front.get());
  // Logged once the front end exists and is attached. The parent waits for this line before it
  // sends keys or a signal.
  log_line(log, "pid " + std::to_string(getpid()));
  try {
    for (;;) {
      const char c = m.wait_key();
      // A zero from wait_key announces an extended key, whose code comes with the next call.
      const Key k = c == 0 ? Key::ext(static_cast<uint8_t>(m.wait_key())) : Key::ch(static_cast<uint8_t>(c));
      // Logged before the key takes effect, so "d" stands in the log while the pause still runs,
      // and the parent can time its next key by it.
      log_line(log, key_to_script(k));
      if (k == Key::ch('q')) break;
      if (k == Key::ch('b')) m.beep();
      if (k == Key::ch('d')) {
        m.delay_ms(600);
        log_line(log, "delayed");
      }
      // Writing the message moves the cursor, so its position is saved here and put back
      // afterwards.
      const Cursor at = m.screen.cursor();
      m.screen.move_cursor(10, 1);
      // Extended keys have no character of their own and show as *.
      m.screen.put_text("Last key: " + std::string(1, static_cast<char>(k.extended() ? '*' : k.code)));
      m.screen.move_cursor(at.row, at.col);
    }
    log_line(log, "done");
  } catch (const StopRequest&) {
    // Ctrl+C arrives as this exception, out of wait_key or in the middle of delay_ms; the cleanup
    // below runs on this path as well.
    log_line(log, "stopped");
  }
  // The machine was given a bare pointer, so it is detached before the front end is destroyed.
  m.set_front_end(nullptr);
  // Destroying the front end restores the terminal, so the settings must be read after this.
  front.reset();
  // Zeroed first: if tcgetattr fails, no flag is set and the log says "still raw".
  termios t{};
  tcgetattr(0, &t);
  log_line(log, (t.c_lflag & ICANON) && (t.c_lflag & ECHO) ? "cooked" : "still raw");
}

// Returns what the command prints and ignores its exit status. An empty string also stands for a
// shell that could not be started.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A missing file reads as empty, so the tests can poll for files the child has yet to create.
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Whitespace runs (line ends, padding) as one space, for wrapped texts.
std::string squeeze(const std::string& s) {
  // Leading white space is dropped and a run at the end stays as one space: "a  \n b" becomes "a
  // b".
  std::string out;
  for (char c : s) {
    const bool space = c == ' ' || c == '\n';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

// Polls about every 30 ms. The last check after the deadline counts a condition that came true
// during the final sleep.
bool eventually(const std::function<bool()>& condition, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return condition();
}

// One private tmux server per test, so that tests can run side by side.
class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing tmux gives one clear
    // message.
    ASSERT_EQ(std::system("tmux -V >/dev/null 2>&1"), 0)
        << "tmux is needed for the terminal front end tests (apt-get install tmux)";
    // The process id separates test processes running side by side, the test name separates the
    // tests within one process.
    const std::string id =
        std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    socket_ = "lpc-test-" + id;
    dir_ = fs::temp_directory_path() / ("lpc-tmux-" + id);
    // Process ids are reused, so an earlier run may have left a folder of the same name with an
    // old log in it.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Just a running server can tell its socket path, so this comes before kill-server.
    const std::string socket_file = pane("#{socket_path}");
    tmux("kill-server");
    // tmux leaves its socket file behind.
    if (!socket_file.empty() && socket_file.find("lpc-test-") != std::string::npos) fs::remove(socket_file);
    // The pane's processes get their hangup with kill-server and may still be
    // writing their last line into the folder for a moment.
    std::error_code ec;
    // Up to 40 tries 50 ms apart, about two seconds. The error code overload keeps a failed
    // removal from throwing.
    for (int tries = 0; tries < 40; ++tries) {
      fs::remove_all(dir_, ec);
      if (!ec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(ec) << dir_ << ": " << ec.message();
  }

  // The -L option gives this test its own server. Error output is merged in, so a command that
  // normally prints nothing shows a failure by its text.
  std::string tmux(const std::string& args) { return run("tmux -L '" + socket_ + "' " + args + " 2>&1"); }

  // Starts the child in an 80 x rows pane; after it the pane's shell records
  // the terminal's settings, so that the restore can be checked.
  void start(int cols, int rows, const std::string& env = "") {
    // The link leads to the running test binary by its full path, whatever the working directory
    // is.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    // Once the child has ended, stty records the pane's settings, and the sleep keeps the pane
    // open so that its screen and flags can still be read. The env string stays unquoted because
    // it holds a variable assignment.
    const std::string command = "env LPC_CHILD_LOG='" + log().string() + "' " + env + " '" + exe +
                                "' --gtest_filter=TerminalChild.DISABLED_RunInTerminal --gtest_also_run_disabled_tests"
                                "; stty -a > '" +
                                (dir_ / "stty").string() + "'; sleep 60";
    // The empty configuration file keeps the user's own tmux settings out of the test.
    const std::string out = tmux("-f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " +
                                 std::to_string(rows) + " \"" + command + "\"");
    ASSERT_TRUE(out.empty()) << out;
    // Either the screen or the too-small message counts as drawn, so a start in a small pane would
    // not time out.
    ASSERT_TRUE(eventually([&] {
      return screen().find("Press keys") != std::string::npos || screen().find("this one is") != std::string::npos;
    })) << "the front end did not draw:\n"
        << screen() << read_file(log());
    // Drawing and logging the process id are separate steps, so each is waited for.
    ASSERT_TRUE(eventually([&] { return child_pid() > 0; }));
  }

  fs::path log() const { return dir_ / "keys.log"; }
  std::string screen() { return tmux("capture-pane -p -t t"); }
  std::string line(int n) {
    // n counts from 0: line(24) is row 25. The empty loop body just reads on to that line.
    std::istringstream in(screen());
    std::string l;
    for (int i = 0; i <= n && std::getline(in, l); ++i) {
    }
    return l;
  }
  std::string pane(const std::string& format) {
    // The single quotes keep the shell from interpreting the braces and the # of the format.
    std::string s = tmux("display-message -p -t t '" + format + "'");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  int child_pid() {
    // Gives 0 until the log starts with "pid "; the number begins at offset 4.
    const std::string l = read_file(log());
    return l.rfind("pid ", 0) == 0 ? std::atoi(l.c_str() + 4) : 0;
  }
  bool logged(const std::string& line_text) {
    // The newlines on both sides make this match whole lines: "a" is not found inside "delayed",
    // and a line still being written does not count. The one put in front lets the first line
    // match too.
    return ('\n' + read_file(log())).find('\n' + line_text + '\n') != std::string::npos;
  }
  void expect_restored() {
    EXPECT_TRUE(eventually([&] { return pane("#{alternate_on}") == "0"; })) << "still on the alternate screen";
    EXPECT_EQ(pane("#{cursor_flag}"), "1") << "the cursor is still hidden";
    // The shell creates the file empty before stty writes to it, so existence alone is not enough.
    ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "stty") && fs::file_size(dir_ / "stty") > 0; }));
    const std::string stty = read_file(dir_ / "stty");
    // stty -a puts a minus before each setting that is off.
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    // The space after -echo keeps settings such as -echoprt, which are normally off, from
    // matching.
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-isig"), std::string::npos) << stty;
  }

  std::string socket_;
  fs::path dir_;
};

TEST_F(Tmux, DrawsTheScreenAndDeliversKeys) {
  start(80, 25);
  ASSERT_FALSE(HasFatalFailure());
  // 15 bytes of text and three for the smiling face in UTF-8 make 18.
  EXPECT_EQ(line(0).substr(0, 18), "Terminal check \u263a");
  EXPECT_EQ(line(24).substr(0, 19), " Press keys; q ends");
  // tmux counts from 0: row 12, column 40 is 11,39.
  EXPECT_EQ(pane("#{cursor_y},#{cursor_x}"), "11,39");
  tmux("send-keys -t t a");
  EXPECT_TRUE(eventually([&] { return line(9).rfind("Last key: a", 0) == 0; })) << screen();
  // With -l the text is sent as it is, not looked up as a key name. Its two bytes must arrive as
  // one key.
  tmux("send-keys -t t -l '\u00e9'");
  tmux("send-keys -t t F1 F10 Left Home DC IC PPage Enter BSpace Tab");
  tmux("send-keys -t t Escape");
  ASSERT_TRUE(eventually([&] { return logged("{Tab}"); })) << read_file(log());
  // Key sequences begin with Esc, and a q straight after it could be read as Alt+q.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // Esc stands alone
  tmux("send-keys -t t q");
  // Either word is the child's last line, so a failed restore shows at once instead of running
  // into the timeout.
  ASSERT_TRUE(eventually([&] { return logged("cooked") || logged("still raw"); })) << read_file(log());
  // The first line holds the process id, which differs from run to run, and is cut off.
  EXPECT_EQ(read_file(log()).substr(read_file(log()).find('\n') + 1),
            "a\n\u00e9\n{F1}\n{F10}\n{Left}\n{Home}\n{Del}\n{Ins}\n{PgUp}\n{Enter}\n{Backspace}\n{Tab}\n{Esc}\nq\n"
            "done\ncooked\n");
  expect_restored();
  EXPECT_EQ(screen().find("Terminal check"), std::string::npos) << "the main screen is back";
}

TEST_F(Tmux, CtrlCEndsTheRunAndRestoresTheTerminal) {
  start(80, 25);
  ASSERT_FALSE(HasFatalFailure());
  tmux("send-keys -t t C-c");
  ASSERT_TRUE(eventually([&] { return logged("cooked") || logged("still raw"); })) << read_file(log());
  EXPECT_TRUE(logged("stopped"));
  EXPECT_TRUE(logged("cooked"));
  expect_restored();
}

TEST_F(Tmux, DelayKeepsKeysForLaterAndBeepRingsTheBell) {
  start(80, 25);
  ASSERT_FALSE(HasFatalFailure());
  tmux("send-keys -t t d");
  // The "d" is logged just before the pause begins, so the next key falls into its 600 ms.
  ASSERT_TRUE(eventually([&] { return logged("d"); }));
  tmux("send-keys -t t a");  // typed while the program pauses
  ASSERT_TRUE(eventually([&] { return logged("a"); })) << read_file(log());
  const std::string l = read_file(log());
  // The key must come out after the pause, neither lost nor early. The newlines around it skip the
  // a in "delayed".
  EXPECT_LT(l.find("delayed"), l.find("\na\n")) << l;
  tmux("send-keys -t t b");
  ASSERT_TRUE(eventually([&] { return logged("b"); }));
  EXPECT_TRUE(eventually([&] { return pane("#{window_bell_flag}") == "1"; }));
  tmux("send-keys -t t d");
  // An earlier "d" is already in the log, so logged("d") would be true at once; the end of the log
  // shows that the second one arrived.
  ASSERT_TRUE(eventually([&] { return read_file(log()).ends_with("b\nd\n"); })) << read_file(log());
  tmux("send-keys -t t C-c");  // ends the 600 ms pause at once
  // The limit of 400 ms is shorter than the pause, so waiting the pause out would fail here.
  EXPECT_TRUE(eventually([&] { return logged("stopped"); }, 400)) << read_file(log());
  // No "delayed" between "d" and "stopped" shows that the pause was broken off.
  EXPECT_TRUE(eventually([&] { return read_file(log()).ends_with("b\nd\nstopped\ncooked\n"); })) << read_file(log());
}

TEST_F(Tmux, TerminatingSignalRestoresTheTerminal) {
  start(80, 25);
  ASSERT_FALSE(HasFatalFailure());
  const int pid = child_pid();
  ASSERT_GT(pid, 0);  // never kill(0): that would be this test's own process group
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // The pane's shell outlives the child and still writes the stty file this check reads.
  expect_restored();
  EXPECT_FALSE(logged("done"));
}

TEST_F(Tmux, TwentyFourRowsFollowTheCursorAndResizesRedraw) {
  start(80, 24, "LPC_CHILD_CURSOR_ROW=25");
  ASSERT_FALSE(HasFatalFailure());
  // The view holds rows 2 to 25, so row 25 is the last line, index 23.
  EXPECT_EQ(line(23).substr(0, 19), " Press keys; q ends") << screen();
  EXPECT_EQ(screen().find("Terminal check"), std::string::npos) << "row 1 is above the view";
  EXPECT_EQ(pane("#{cursor_y},#{cursor_x}"), "23,39");

  tmux("resize-window -t t -x 60 -y 20");
  // The message wraps at 60 columns, so the line ends are squeezed out before the search.
  EXPECT_TRUE(eventually([&] {
    return squeeze(screen()).find("The lesson needs a terminal of at least 80 \u00d7 24; this one is 60 \u00d7 20.") !=
           std::string::npos;
  })) << screen();
  tmux("send-keys -t t z");  // typed blind: dropped
  // Gives the child time to read the z while the message is up; read after the resize, it would
  // count as an ordinary key.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tmux("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(eventually([&] { return line(0).rfind("Terminal check", 0) == 0; })) << screen();
  EXPECT_EQ(line(24).substr(0, 19), " Press keys; q ends");
  EXPECT_EQ(screen().find("this one is"), std::string::npos);
  tmux("send-keys -t t q");
  EXPECT_TRUE(eventually([&] { return logged("done"); }));
  // Keys arrive in order, so once q has ended the child a z that was kept would already be in the
  // log.
  EXPECT_FALSE(logged("z")) << read_file(log());
}

long cpu_ticks(int pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The process name stands in parentheses and may itself contain spaces, so reading starts after
  // the last closing one, at field 3.
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // i follows the numbering of /proc stat, where field 14 is the user time and 15 the system time,
  // both in clock ticks.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST_F(Tmux, WaitingSleeps) {
  start(80, 25);
  ASSERT_FALSE(HasFatalFailure());
  tmux("send-keys -t t Escape");  // a pending Esc must not keep it awake either
  const int pid = child_pid();
  ASSERT_GT(pid, 0);
  const long before = cpu_ticks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long used = cpu_ticks(pid) - before;
  // At the usual 100 ticks a second this allows 50 ms of the two seconds; a busy loop would use
  // about 200 ticks.
  EXPECT_LE(used, 5) << "clock ticks used in 2 s of waiting";
  // The lone Esc was delivered although no further byte followed it.
  EXPECT_TRUE(logged("{Esc}"));
  tmux("send-keys -t t q");
  EXPECT_TRUE(eventually([&] { return logged("done"); }));
}

}  // namespace
}  // namespace vpc
