// Terminal input bytes turned into PC keys: a pure parser, fed one byte at a
// time, that knows the sequences xterm, tmux, rxvt and the Linux console send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace vpc {

// The character a terminal sends for Ctrl+C in raw mode; the decoder passes it
// on as the key with code 3, and front ends take that key as the end of the run.
inline constexpr uint8_t kCtrlC = 3;

class KeyDecoder {
 public:
  // Feeds one byte; the keys it completes are appended to out. Characters
  // come as code page 437 (a character the code page lacks is dropped), Enter
  // as 13 (CR and LF alike), Backspace as 8 (DEL and BS alike), cursor and
  // function keys as 0 + scan code with any modifiers ignored. A sequence the
  // decoder does not know is dropped whole, never typed half.
  void feed(uint8_t byte, std::vector<Key>& out);
  void feed(const std::string& bytes, std::vector<Key>& out);

  // True while the bytes so far may still begin a longer sequence (a lone
  // ESC, an unfinished escape sequence or UTF-8 character). The caller waits a
  // short time for more and then calls flush().
  bool pending() const { return state_ != State::ground; }
  // Ends a pending sequence: a lone ESC is the Esc key, ESC [ and ESC O are
  // Alt+[ and Alt+O, typed as Esc and the character (so are ESC ], P, _, ^
  // and X with nothing after them); anything longer is dropped.
  void flush(std::vector<Key>& out);

 private:
  // string: the body of an OSC, DCS, APC, PM or SOS sequence (a terminal's
  // replies: titles, colours, capabilities), dropped up to its terminator;
  // string_esc: an ESC inside one, which may begin the terminator ESC \;
  // mouse: the three raw bytes of an X10 mouse report after ESC [ M.
  enum class State { ground, escape, csi, ss3, utf8, string, string_esc, mouse };
  void ground(uint8_t byte, std::vector<Key>& out);
  void begin_utf8(char32_t lead_bits, int continuation_bytes, char32_t min_cp);
  void finish_csi(uint8_t final_byte, std::vector<Key>& out);
  void finish_ss3(uint8_t final_byte, std::vector<Key>& out);

  State state_ = State::ground;
  std::string params_;  // parameter and intermediate bytes of a CSI sequence
  bool params_overflow_ = false;
  char32_t utf8_cp_ = 0;
  int utf8_left_ = 0;
  int mouse_left_ = 0;
  uint8_t string_intro_ = 0;  // the byte after ESC that began the string
  size_t string_bytes_ = 0;
  char32_t utf8_min_ = 0;  // smallest code point for this length (overlong forms are dropped)
};

}  // namespace vpc
