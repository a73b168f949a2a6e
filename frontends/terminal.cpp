// The terminal front end: raw mode, the alternate screen, the diffing
// renderer, keys from the decoder, and the restore that every way out takes.
#include "frontends/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>

#include "frontends/ansi.h"
#include "frontends/key_decoder.h"
#include "frontends/terminal_renderer.h"
#include "platform/error.h"

namespace vpc {
namespace {

using Clock = std::chrono::steady_clock;

// How long a lone ESC waits for the rest of a sequence before it is the Esc key.
constexpr int kEscTimeoutMs = 50;

constexpr auto kEnterScreen = ansi::join(ansi::kAlternateScreenOn, ansi::kHideCursor);
// Colours, cursor shape and visibility back to the terminal's own, then the main screen.
constexpr auto kLeaveScreen =
    ansi::join(ansi::kResetAttributes, ansi::kDefaultCursorShape, ansi::kShowCursor, ansi::kAlternateScreenOff);

// Everything a signal handler needs, kept where it can reach it. Only one
// terminal front end is open at a time.
struct TerminalState {
  volatile sig_atomic_t active = 0;  // raw mode and the alternate screen are on
  int in_fd = -1, out_fd = -1;
  int pipe_w = -1;
  termios saved{}, raw{};
};
TerminalState g_term;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[NSIG];
bool g_handlers_installed = false;

void write_fully(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more can be shown
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void leave_terminal() {
  if (!g_term.active) return;
  g_term.active = 0;
  write_fully(g_term.out_fd, kLeaveScreen.data(), kLeaveScreen.size() - 1);
  ::tcsetattr(g_term.in_fd, TCSADRAIN, &g_term.saved);
}

void enter_terminal() {
  ::tcsetattr(g_term.in_fd, TCSANOW, &g_term.raw);
  write_fully(g_term.out_fd, kEnterScreen.data(), kEnterScreen.size() - 1);
  g_term.active = 1;
}

void notify(char what) {
  if (g_term.pipe_w >= 0) {
    const ssize_t ignored = ::write(g_term.pipe_w, &what, 1);
    (void)ignored;  // a full pipe already holds a wake-up
  }
}

void on_fatal_signal(int sig) {
  leave_terminal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered as soon as this handler returns
}

void on_winch(int) {
  const int e = errno;
  notify('w');
  errno = e;
}

void on_tstp_install();

// Ctrl+Z cannot reach us in raw mode, but a SIGTSTP sent from outside can: the
// terminal is put back, the process stops right here, and on its way on the
// lesson screen comes back. A process group without a shell's job control
// never stops (the kernel drops the signal) and comes back at once.
void on_tstp(int) {
  const int e = errno;
  const bool was_active = g_term.active;
  leave_terminal();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t tstp, old;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, &old);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  on_tstp_install();
  if (was_active) {
    enter_terminal();
    notify('c');
  }
  errno = e;
}

// After SIGSTOP (which cannot be caught) a shell may have reset the terminal.
void on_cont(int) {
  const int e = errno;
  if (g_term.active) {
    ::tcsetattr(g_term.in_fd, TCSANOW, &g_term.raw);
    notify('c');
  }
  errno = e;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, &g_previous[sig]);
}

void on_tstp_install() {
  struct sigaction sa {};
  sa.sa_handler = on_tstp;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &sa, nullptr);
}

void install_handlers() {
  for (int sig : kFatalSignals) {
    // A signal the caller ignores (nohup) stays ignored.
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) {
      g_previous[sig] = old;
      continue;
    }
    // While one of them puts the terminal back, the others wait: a second
    // signal cannot cut the restore short and leave the terminal half raw.
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int other : kFatalSignals) sigaddset(&sa.sa_mask, other);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, &g_previous[sig]);
  }
  install(SIGWINCH, on_winch);
  install(SIGTSTP, on_tstp);
  install(SIGCONT, on_cont);
  g_handlers_installed = true;
}

void remove_handlers() {
  if (!g_handlers_installed) return;
  for (int sig : kFatalSignals) ::sigaction(sig, &g_previous[sig], nullptr);
  for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) ::sigaction(sig, &g_previous[sig], nullptr);
  g_handlers_installed = false;
}

std::terminate_handler g_previous_terminate = nullptr;

void install_exit_hooks() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(restore_terminal_now);
  // An exception that nobody catches ends in std::terminate, which skips
  // destructors and atexit: restore there too.
  g_previous_terminate = std::set_terminate([] {
    restore_terminal_now();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
  });
}

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(int in_fd, int out_fd, int pipe_r, ColourDepth depth)
      : in_fd_(in_fd), out_fd_(out_fd), pipe_r_(pipe_r), renderer_(depth) {
    query_size();
  }

  ~TerminalFrontEnd() override {
    leave_terminal();
    remove_handlers();
    const int pipe_w = g_term.pipe_w;
    g_term.pipe_w = -1;  // before the close, so that no handler writes to a closed pipe
    ::close(pipe_w);
    ::close(pipe_r_);
  }

  void poll(Keyboard& keyboard) override {
    for (;;) {
      pollfd fds[2] = {{in_fd_, POLLIN, 0}, {pipe_r_, POLLIN, 0}};
      if (::poll(fds, 2, 0) <= 0) break;
      take_events(fds, nullptr);
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) break;
    }
    check_esc_timeout();
    while (!keys_.empty()) {
      keyboard.type(keys_.front());
      keys_.pop_front();
    }
  }

  std::optional<Key> wait(Keyboard& keyboard, const Screen& screen) override {
    draw(screen);
    while (keys_.empty()) {
      pollfd fds[2] = {{in_fd_, POLLIN, 0}, {pipe_r_, POLLIN, 0}};
      const int n = ::poll(fds, 2, esc_timeout_ms());
      if (n < 0 && errno != EINTR) throw StopRequest{};
      if (n > 0) take_events(fds, &screen);
      check_esc_timeout();
    }
    const Key first = keys_.front();
    keys_.pop_front();
    while (!keys_.empty()) {
      keyboard.type(keys_.front());
      keys_.pop_front();
    }
    return first;
  }

  void beep() override { write_fully(out_fd_, "\a", 1); }

  // Keys typed meanwhile are kept for the next poll or wait; Ctrl+C ends the
  // run at once.
  void delay(const Screen& screen, int ms) override {
    draw(screen);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      int timeout = static_cast<int>(left);
      if (const int esc = esc_timeout_ms(); esc >= 0 && esc < timeout) timeout = esc;
      pollfd fds[2] = {{in_fd_, POLLIN, 0}, {pipe_r_, POLLIN, 0}};
      const int n = ::poll(fds, 2, timeout);
      if (n < 0 && errno != EINTR) break;
      if (n > 0) take_events(fds, &screen);
      check_esc_timeout();
    }
  }

 private:
  void draw(const Screen& screen) {
    if (!g_term.active) return;
    const std::string out = renderer_.render(screen, cols_, rows_);
    write_fully(out_fd_, out.data(), out.size());
  }

  void query_size() {
    winsize ws{};
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols_ = ws.ws_col;
      rows_ = ws.ws_row;
    }
  }

  // Handles what poll(2) reported; screen, when given, is redrawn after a resize.
  void take_events(const pollfd* fds, const Screen* screen) {
    if (fds[1].revents & POLLIN) {
      char buf[64];
      bool disturbed = false;
      while (::read(pipe_r_, buf, sizeof buf) > 0) disturbed = true;
      if (disturbed) {
        query_size();
        renderer_.invalidate();
        if (screen) draw(*screen);
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input();
  }

  void read_input() {
    unsigned char buf[4096];
    const ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n == 0) throw StopRequest{};  // the terminal has gone away
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) return;
      throw StopRequest{};
    }
    std::vector<Key> keys;
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], keys);
    last_byte_ = Clock::now();
    take_keys(keys);
  }

  // While the terminal is too small the learner sees only the message, so
  // keys typed then are dropped: they must not move the lesson on unseen.
  void take_keys(const std::vector<Key>& keys) {
    const bool too_small = cols_ < kViewCols || rows_ < kMinRows;
    for (Key k : keys) {
      if (k == Key::ch(kCtrlC)) throw StopRequest{};
      if (!too_small) keys_.push_back(k);
    }
  }

  int esc_timeout_ms() const {
    if (!decoder_.pending()) return -1;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_).count();
    return waited >= kEscTimeoutMs ? 0 : static_cast<int>(kEscTimeoutMs - waited);
  }

  void check_esc_timeout() {
    if (esc_timeout_ms() != 0) return;
    std::vector<Key> keys;
    decoder_.flush(keys);
    take_keys(keys);
  }

  int in_fd_, out_fd_, pipe_r_;
  int cols_ = 80, rows_ = 25;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  std::deque<Key> keys_;
  Clock::time_point last_byte_{};
};

}  // namespace

void restore_terminal_now() { leave_terminal(); }

std::unique_ptr<FrontEnd> make_terminal_front_end(const TerminalOptions& options, std::string* why) {
  auto refuse = [&](const std::string& reason) -> std::unique_ptr<FrontEnd> {
    if (why) *why = reason;
    return nullptr;
  };
  if (!::isatty(options.in_fd)) return refuse("the terminal front end needs a terminal as its input");
  if (!::isatty(options.out_fd)) return refuse("the terminal front end needs a terminal as its output");
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) return refuse("this terminal (TERM=dumb) cannot show the lesson screen");
  if (g_term.active || g_term.pipe_w >= 0) return refuse("the terminal is already in use by the lesson");
  termios saved{};
  if (::tcgetattr(options.in_fd, &saved) != 0)
    return refuse(std::string("the terminal's settings cannot be read: ") + std::strerror(errno));
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
    return refuse(std::string("no pipe for the terminal's signals: ") + std::strerror(errno));

  termios raw = saved;
  // Raw input: no echo, no line editing, Ctrl+C and Ctrl+Z as plain bytes.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  g_term.in_fd = options.in_fd;
  g_term.out_fd = options.out_fd;
  g_term.saved = saved;
  g_term.raw = raw;
  g_term.pipe_w = pipe_fds[1];
  install_exit_hooks();
  install_handlers();
  enter_terminal();
  return std::make_unique<TerminalFrontEnd>(options.in_fd, options.out_fd, pipe_fds[0],
                                            colour_depth_from_env(term, std::getenv("COLORTERM")));
}

}  // namespace vpc
