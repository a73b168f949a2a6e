// The byte-by-byte terminal input parser behind the terminal front end.
#include "frontends/key_decoder.h"

#include "platform/cp437.h"

namespace vpc {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxParams = 16;  // no key sequence is longer; a longer one is dropped whole
constexpr uint8_t kShiftTab = 15;  // the PC's scan code for Shift+Tab

// The first number of a parameter string ("1;5" -> 1); -1 when there is none.
int first_param(const std::string& params) {
  int n = -1;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = (n < 0 ? 0 : n * 10) + (c - '0');
    if (n > 9999) return -1;
  }
  return n;
}

// Letters shared by the CSI and SS3 forms (xterm's cursor keys, Home/End, F1-F4).
bool letter_key(uint8_t final_byte, std::vector<Key>& out) {
  static constexpr struct {
    char letter;
    uint8_t scan;
  } kLetters[] = {{'A', scan::Up},  {'B', scan::Down}, {'C', scan::Right}, {'D', scan::Left}, {'H', scan::Home},
                  {'F', scan::End}, {'P', scan::F1},   {'Q', scan::F2},    {'R', scan::F3},   {'S', scan::F4}};
  for (const auto& l : kLetters)
    if (final_byte == l.letter) {
      out.push_back(Key::ext(l.scan));
      return true;
    }
  return false;
}

// The number of a vt220 "ESC [ n ~" key and its scan code.
constexpr struct {
  int number;
  uint8_t scan;
} kTildeKeys[] = {{1, scan::Home}, {2, scan::Ins}, {3, scan::Del}, {4, scan::End}, {5, scan::PgUp}, {6, scan::PgDn},
                  {7, scan::Home}, {8, scan::End}, {11, scan::F1}, {12, scan::F2}, {13, scan::F3},  {14, scan::F4},
                  {15, scan::F5},  {17, scan::F6}, {18, scan::F7}, {19, scan::F8}, {20, scan::F9},  {21, scan::F10}};

}  // namespace

void KeyDecoder::feed(const std::string& bytes, std::vector<Key>& out) {
  for (char c : bytes) feed(static_cast<uint8_t>(c), out);
}

void KeyDecoder::feed(uint8_t byte, std::vector<Key>& out) {
  switch (state_) {
    case State::ground:
      ground(byte, out);
      return;
    case State::escape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::csi : State::ss3;
        params_.clear();
        params_overflow_ = false;
        return;
      }
      // OSC, DCS, APC, PM, SOS: never a key, however long; dropped whole.
      if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state_ = State::string;
        string_intro_ = byte;
        string_bytes_ = 0;
        return;
      }
      // ESC and another key: Esc typed quickly before it (or Alt+key, which the
      // lessons do not know): the Esc key and then that key on its own.
      out.push_back(Key::ch(27));
      if (byte == kEsc) return;  // the second ESC may begin a sequence
      state_ = State::ground;
      ground(byte, out);
      return;
    case State::csi:
    case State::ss3: {
      const bool csi = state_ == State::csi;
      // The Linux console's F1-F5 are ESC [ [ A..E.
      const bool console_prefix = csi && byte == '[' && params_.empty();
      if ((byte >= 0x20 && byte <= 0x3F) || console_prefix) {
        if (params_.size() < kMaxParams)
          params_ += static_cast<char>(byte);
        else
          params_overflow_ = true;
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::ground;
        if (!params_overflow_) csi ? finish_csi(byte, out) : finish_ss3(byte, out);
        return;
      }
      // A control byte cuts the sequence short: drop what came so far and take
      // the byte for itself (so that Ctrl+C or a new ESC still counts).
      state_ = State::ground;
      ground(byte, out);
      return;
    }
    case State::string:
      // BEL ends an OSC as xterm allows; CAN and SUB cancel any of them.
      if (byte == 0x07 || byte == 0x18 || byte == 0x1A) state_ = State::ground;
      if (byte == kEsc) state_ = State::string_esc;
      ++string_bytes_;
      return;
    case State::string_esc:
      // ESC \ is the terminator; an ESC and anything else ended the string
      // and begins a sequence of its own.
      state_ = State::ground;
      if (byte != '\\') {
        state_ = State::escape;
        feed(byte, out);
      }
      return;
    case State::mouse:
      if (--mouse_left_ == 0) state_ = State::ground;
      return;
    case State::utf8:
      if ((byte & 0xC0) == 0x80) {
        utf8_cp_ = (utf8_cp_ << 6) | (byte & 0x3F);
        if (--utf8_left_ == 0) {
          state_ = State::ground;
          const bool valid =
              utf8_cp_ >= utf8_min_ && utf8_cp_ <= 0x10FFFF && !(utf8_cp_ >= 0xD800 && utf8_cp_ <= 0xDFFF);
          if (valid)
            if (auto b = cp437::from_unicode(utf8_cp_); b && *b != 0) out.push_back(Key::ch(*b));
        }
        return;
      }
      // A broken character is dropped; the byte starts afresh.
      state_ = State::ground;
      ground(byte, out);
      return;
  }
}

void KeyDecoder::ground(uint8_t byte, std::vector<Key>& out) {
  if (byte == kEsc) {
    state_ = State::escape;
  } else if (byte == '\r' || byte == '\n') {
    out.push_back(Key::ch(13));
  } else if (byte == 0x7F || byte == 0x08) {
    out.push_back(Key::ch(8));
  } else if (byte == 0) {
    // Ctrl+Space or a stray NUL: a character 0 would read as an extended key.
  } else if (byte < 0x80) {
    // Tab, Ctrl+letters (codes 1-26, as the PC gives them) and ASCII.
    out.push_back(Key::ch(byte));
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    begin_utf8(byte & 0x1F, 1, 0x80);
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    begin_utf8(byte & 0x0F, 2, 0x800);
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    begin_utf8(byte & 0x07, 3, 0x10000);
  }
  // Any other byte (a stray continuation byte, C0, C1, F5-FF) is not UTF-8: dropped.
}

void KeyDecoder::begin_utf8(char32_t lead_bits, int continuation_bytes, char32_t min_cp) {
  state_ = State::utf8;
  utf8_cp_ = lead_bits;
  utf8_left_ = continuation_bytes;
  utf8_min_ = min_cp;
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::vector<Key>& out) {
  if (params_.empty() && final_byte == 'M') {
    // An X10 mouse report: button, column and row follow as raw bytes.
    state_ = State::mouse;
    mouse_left_ = 3;
    return;
  }
  if (!params_.empty() && params_[0] == '[') {
    if (params_.size() == 1 && final_byte >= 'A' && final_byte <= 'E')
      out.push_back(Key::ext(static_cast<uint8_t>(scan::F1 + (final_byte - 'A'))));
    return;
  }
  // Private markers (<, =, >, ?) and intermediate bytes belong to reports and
  // mouse events, never to a key.
  for (char c : params_)
    if ((c >= '<' && c <= '?') || (c >= 0x20 && c <= 0x2F)) return;
  const int n = first_param(params_);
  if (final_byte == '~') {
    for (const auto& t : kTildeKeys)
      if (n == t.number) out.push_back(Key::ext(t.scan));
    return;
  }
  if (final_byte == 'Z') {
    out.push_back(Key::ext(kShiftTab));
    return;
  }
  letter_key(final_byte, out);
}

void KeyDecoder::finish_ss3(uint8_t final_byte, std::vector<Key>& out) {
  for (char c : params_)
    if (!((c >= '0' && c <= '9') || c == ';')) return;
  if (letter_key(final_byte, out)) return;
  // The keypad in application mode.
  if (final_byte == 'M') {
    out.push_back(Key::ch(13));
  } else if (final_byte >= 'p' && final_byte <= 'y') {
    out.push_back(Key::ch(static_cast<uint8_t>('0' + (final_byte - 'p'))));
  } else if (final_byte >= 'j' && final_byte <= 'o') {
    out.push_back(Key::ch(static_cast<uint8_t>("*+,-./"[final_byte - 'j'])));
  } else if (final_byte == 'X') {
    out.push_back(Key::ch('='));
  }
}

void KeyDecoder::flush(std::vector<Key>& out) {
  if (state_ == State::escape) {
    out.push_back(Key::ch(27));
  } else if ((state_ == State::csi || state_ == State::ss3) && params_.empty()) {
    out.push_back(Key::ch(27));
    out.push_back(Key::ch(state_ == State::csi ? '[' : 'O'));
  } else if (state_ == State::string && string_bytes_ == 0) {
    out.push_back(Key::ch(27));
    out.push_back(Key::ch(string_intro_));
  }
  state_ = State::ground;
  params_.clear();
}

}  // namespace vpc
