// Key scripts: the keys a learner would type, written down for a headless run.
//
// Notation (UTF-8 text):
//   - every character stands for its key ("a", "Q", " " is Space, "é" its
//     code page 437 character); line ends are not keys;
//   - a name in braces is a named key: {Space} {Enter} {Tab} {Backspace} {Esc}
//     {F1}..{F10} {Left} {Right} {Up} {Down} {Home} {End} {PgUp} {PgDn} {Ins}
//     {Del}, {{} for "{", {code N} for the character with code N, {scan N} for
//     the extended key with scan code N;
//   - {ahead} ... {/ahead}: keys typed ahead. They are typed all at once just
//     after the key before them was taken (or before the program starts, at
//     the top of the script), so they wait in the queue while the program works;
//   - a line whose first character is "#" is a comment ({code 35} types a
//     "#" at the start of a line); control characters are written as names
//     or {code N}, never raw.
// Every other key is typed only when the program waits for one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"

namespace vpc {

struct ScriptKey {
  Key key;
  bool ahead = false;
};

// Parses a script; throws std::invalid_argument naming the line and the text.
std::vector<ScriptKey> parse_key_script(std::string_view text, const std::string& source_name = "keys");

// The script name of one key ("a", "{Enter}", "{F1}", "{scan 71}"), as UTF-8.
std::string key_to_script(Key key);
// One key from its script form; nullopt when it is not exactly one key.
std::optional<Key> key_from_script(std::string_view text);

// The headless front end: keys from a script, beeps counted, delays recorded
// (not slept unless real_time). When the script has no key for a wait, the
// run ends with KeysExhausted.
class ScriptFrontEnd : public FrontEnd {
 public:
  explicit ScriptFrontEnd(std::vector<ScriptKey> keys = {}, bool real_time = false);
  // Types the keys typed ahead at the top of the script.
  void start(Keyboard& keyboard);
  void poll(Keyboard& keyboard) override;
  std::optional<Key> wait(Keyboard& keyboard, const Screen& screen) override;
  void delay(const Screen& screen, int ms) override;
  size_t remaining() const;
  long delayed_ms() const { return delayed_ms_; }
  long waits() const { return waits_; }
  // Called at every wait, before the key is taken (shots, tests).
  std::function<void(const Screen&)> on_wait;

 private:
  void type_ahead(Keyboard& keyboard);
  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
  bool real_time_;
  long delayed_ms_ = 0;
  long waits_ = 0;
};

}  // namespace vpc
