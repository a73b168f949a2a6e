// A private tmux server for the end-to-end tests: real executables in a real
// terminal, typed to with send-keys and read with capture-pane.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testkit {

// The text in single quotes for sh.
std::string shell_quote(const std::string& text);
// What a shell command line prints (stdout and stderr).
std::string run_command(const std::string& command);
std::string read_text(const std::filesystem::path& file);
// Polls condition until it holds or ms milliseconds pass; its last answer.
bool eventually(const std::function<bool()>& condition, int ms = 5000);
bool tmux_available();
// Whether text has word as a whole word (between blanks or line ends), e.g. a flag of `stty -a`.
bool has_word(const std::string& text, const std::string& word);

// One tmux server on a socket of its own (tests run side by side), with one
// session "t"; the server is killed and its socket removed with the object.
class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts command (an sh command line) in a detached cols x rows session
  // with TERM=xterm-256color and XDG_STATE_HOME at state_folder(), so that
  // no test keeps a learner's place in the user's own folder. Returns what
  // tmux complained, empty when it started.
  std::string start(int cols, int rows, const std::string& command);
  // Any tmux command on this server, e.g. "resize-window -t t -x 70 -y 20".
  std::string command(const std::string& args);
  // The visible pane as text; with_attributes adds the SGR sequences of its colours.
  std::string screen(bool with_attributes = false);
  // A format of the pane, e.g. "#{alternate_on}".
  std::string format(const std::string& format);
  // Keys by tmux name ("Space F2 BSpace"), or a text typed as it is.
  void keys(const std::string& names);
  void text(const std::string& literal);
  // Everything the pane's program writes from now on is appended to file.
  void record_output(const std::filesystem::path& file);
  // This server's own state folder; it goes with the object.
  const std::filesystem::path& state_folder() const { return state_; }

 private:
  std::string socket_;
  std::filesystem::path state_;
};

}  // namespace testkit
