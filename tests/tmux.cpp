// The tmux driver of the end-to-end tests: each call is one tmux command line.
#include "tests/tmux.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace testkit {

namespace fs = std::filesystem;

// Drives a program in a detached tmux session by building shell command lines and reading back
// what they print. Each Tmux object has its own server socket and state folder; start() opens the
// session named t, which the key, text, screen and format calls then target. Since tmux works
// asynchronously, eventually() polls until an expected state shows up.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string run_command(const std::string& command) {
  std::string out;
  // Error output joins the result, so a failing command shows up only as text; its exit status is
  // dropped.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return "cannot run: " + command;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool eventually(const std::function<bool()>& condition, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // One last check after the deadline, so even ms = 0 tests the condition once.
  return condition();
}

// Matches whole words between white space: "10" is not found in "100".
bool has_word(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  std::string w;
  while (in >> w) {
    if (w == word) return true;
  }
  return false;
}

bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

Tmux::Tmux() {
  static std::atomic<int> count{0};
  std::random_device rd;
  // The process id separates parallel test runs, the counter separates objects within one.
  socket_ =
      "lpc-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(count++) + "-" + std::to_string(rd() % 100000);
  state_ = fs::temp_directory_path() / (socket_ + "-state");
  fs::create_directories(state_);
}

Tmux::~Tmux() {
  // The server must end before its state folder is removed.
  command("kill-server");
  // tmux leaves its socket file behind, also when the server ended by itself
  // with its last pane.
  const char* tmp = std::getenv("TMUX_TMPDIR");
  std::error_code ec;
  fs::remove_all(state_, ec);
  fs::remove(fs::path(tmp && *tmp ? tmp : "/tmp") / ("tmux-" + std::to_string(::getuid())) / socket_, ec);
}

std::string Tmux::start(int cols, int rows, const std::string& cmd) {
  const std::string line =
      "TERM=xterm-256color; XDG_STATE_HOME=" + shell_quote(state_.string()) + "; export TERM XDG_STATE_HOME; " + cmd;
  // Skips the user's tmux configuration and needs no terminal, so the size is the one given here.
  return command("-f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
                 shell_quote(line));
}

// The server runs its commands with sh whatever the user's shell, and starts
// also from inside another tmux.
std::string Tmux::command(const std::string& args) {
  // args reaches the shell as it is, so callers quote their own text.
  return run_command("env -u TMUX SHELL=/bin/sh tmux -L " + socket_ + " " + args);
}

std::string Tmux::screen(bool with_attributes) {
  return command(std::string("capture-pane -p ") + (with_attributes ? "-e " : "") + "-t t");
}

std::string Tmux::format(const std::string& f) {
  std::string s = command("display-message -p -t t " + shell_quote(f));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Names stay unquoted so that "Up Enter" sends two keys.
void Tmux::keys(const std::string& names) { command("send-keys -t t " + names); }

// With -l, "Enter" is typed as five letters; -- allows a leading dash.
void Tmux::text(const std::string& literal) { command("send-keys -t t -l -- " + shell_quote(literal)); }

void Tmux::record_output(const fs::path& file) {
  // Quoted twice, for this shell and for the one tmux starts; with -o a second call closes the
  // pipe.
  command("pipe-pane -o -t t " + shell_quote("cat >> " + shell_quote(file.string())));
}

}  // namespace testkit
