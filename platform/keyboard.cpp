// The key queue: function-key texts, polls and waits, the two halves of an extended key.
#include "platform/keyboard.h"

#include "platform/error.h"

namespace vpc {

// Holds typed keys in one queue and delivers them to the program by polling or by waiting. Both
// ways first hand out a pending scan code, then let the source add keys, and fall back on
// wait_for_key when the queue stays empty. They share empty_polls_, which decides when a poll
// becomes a wait.
void Keyboard::type(Key key) {
  if (key.extended() && key.scan >= scan::F1 && key.scan <= scan::F10) {
    const std::string& text = key_texts_[static_cast<size_t>(key.scan - scan::F1)];
    if (!text.empty()) {
      for (char c : text) queue_.push_back(Key::ch(static_cast<uint8_t>(c)));
      return;
    }
  }
  queue_.push_back(key);
}

// An empty text brings back the key's plain scan code.
void Keyboard::set_key_text(int n, const std::string& text) {
  if (n < 1 || n > 10) fail(kIllegalFunctionCall, "function key " + std::to_string(n));
  key_texts_[static_cast<size_t>(n - 1)] = text.substr(0, 15);
}

// The queue is set aside so that a key text goes in whole and in order: with "run" on F3 and z
// waiting, the result is r, u, n, z.
void Keyboard::type_first(Key key) {
  std::deque<Key> rest;
  rest.swap(queue_);
  type(key);
  queue_.insert(queue_.end(), rest.begin(), rest.end());
}

void Keyboard::wait_for_key(const Screen& screen) {
  if (!source_) throw KeysExhausted();
  // Loops because the source may return no key and may have typed none.
  while (queue_.empty()) {
    if (auto k = source_->wait(*this, screen)) type_first(*k);
  }
}

// The queue must not be empty.
Key Keyboard::take() {
  const Key k = queue_.front();
  queue_.pop_front();
  return k;
}

std::string Keyboard::poll_key(const Screen& screen) {
  if (pending_scan_) {
    const char c = static_cast<char>(*pending_scan_);
    pending_scan_.reset();
    empty_polls_ = 0;
    return std::string(1, c);
  }
  if (source_) source_->poll(*this);
  if (queue_.empty()) {
    if (empty_polls_ == 0) {
      ++empty_polls_;
      return "";
    }
    // The program polls again after finding nothing: it is waiting.
    wait_for_key(screen);
  }
  const Key k = take();
  empty_polls_ = 0;
  if (k.extended()) return std::string{'\0', static_cast<char>(k.scan)};
  return std::string(1, static_cast<char>(k.code));
}

char Keyboard::wait_key(const Screen& screen) {
  const char c = take_waited(screen);
  if (on_waited_) on_waited_(c);
  return c;
}

char Keyboard::take_waited(const Screen& screen) {
  empty_polls_ = 0;
  if (pending_scan_) {
    const char c = static_cast<char>(*pending_scan_);
    pending_scan_.reset();
    return c;
  }
  if (source_) source_->poll(*this);
  if (queue_.empty()) wait_for_key(screen);
  const Key k = take();
  if (k.extended()) {
    pending_scan_ = k.scan;
    return '\0';
  }
  return static_cast<char>(k.code);
}

// Polls first, so keys the source still holds are dropped too.
void Keyboard::discard_keys() {
  if (source_) source_->poll(*this);
  queue_.clear();
  pending_scan_.reset();
  // The queue is known to be empty: the next empty poll is a wait.
  empty_polls_ = 1;
}

}  // namespace vpc
