// The keyboard of the virtual PC: one queue of PC keys for poll_key and
// wait_key. A key is its character, or code 0 plus its scan code.
//
// Keys come from a KeySource (a front end or a key script). The source is
// asked without waiting for what has been typed so far, and asked to wait only
// when the program really waits: in wait_key with an empty queue, or at the
// second poll_key in a row that finds the queue empty (the program polls in a
// loop). A discard loop (discard_keys) never waits, so it can never swallow a
// scripted key meant for the wait after it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace vpc {

struct Key {
  uint8_t code = 0;  // the character; 0 for an extended key
  uint8_t scan = 0;  // the scan code of an extended key
  bool extended() const { return code == 0; }
  bool operator==(const Key&) const = default;
  static Key ch(uint8_t c) { return Key{c, 0}; }
  static Key ext(uint8_t s) { return Key{0, s}; }
};

namespace scan {
inline constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82,
                         Del = 83;
}  // namespace scan

class Keyboard;
class Screen;

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Pushes the keys typed so far into the keyboard (keyboard.type); never blocks.
  virtual void poll(Keyboard& keyboard) = 0;
  // The program waits: show the screen, then block until a key is typed and
  // return it; keys typed after it go into the keyboard (keyboard.type). It may
  // also return nothing after typing keys itself. Throws KeysExhausted when no
  // key can ever come, StopRequest when the run is to end.
  virtual std::optional<Key> wait(Keyboard& keyboard, const Screen& screen) = 0;
};

class Keyboard {
 public:
  // A function key with a text types that text; with an empty text (the
  // default here) it delivers 0 plus its scan code.
  void type(Key key);
  // Types a key before every key already waiting (the key that a wait took
  // comes before the keys typed after it).
  void type_first(Key key);
  void set_key_text(int n, const std::string& text);
  const std::string& key_text(int n) const { return key_texts_.at(static_cast<size_t>(n - 1)); }

  // "" when no key waits; a character key as one character; an extended key as
  // code 0 followed by its scan code.
  std::string poll_key(const Screen& screen);
  // Exactly one character; an extended key comes in two calls (0, then scan).
  char wait_key(const Screen& screen);
  // Takes every key that is waiting now, without waiting for more.
  void discard_keys();
  // Sees every character that wait_key delivers, after it is taken and before
  // the program has it (an extended key as 0, then its scan code): the lesson
  // driver reads the learner's answers this way without the frame knowing.
  // Keys that are discarded or polled are not shown to it.
  void set_wait_observer(std::function<void(char)> observer) { on_waited_ = std::move(observer); }

  void set_source(KeySource* source) { source_ = source; }
  KeySource* source() const { return source_; }
  const std::deque<Key>& queued() const { return queue_; }
  void clear() {
    queue_.clear();
    pending_scan_.reset();
    empty_polls_ = 0;
  }
  // The second half of an extended key that wait_key has begun to deliver; it
  // belongs to the queue, so it travels with the machine (state files).
  std::optional<uint8_t> pending_scan() const { return pending_scan_; }
  void set_pending_scan(std::optional<uint8_t> scan) { pending_scan_ = scan; }
  // A program starts with no empty poll behind it: its first empty poll_key
  // returns "" whatever the program before it did (the host calls this).
  void reset_poll_count() { empty_polls_ = 0; }

 private:
  void wait_for_key(const Screen& screen);
  char take_waited(const Screen& screen);
  Key take();
  std::deque<Key> queue_;
  std::optional<uint8_t> pending_scan_;  // second half of an extended key
  std::array<std::string, 10> key_texts_{};
  int empty_polls_ = 0;
  KeySource* source_ = nullptr;
  std::function<void(char)> on_waited_;
};

}  // namespace vpc
