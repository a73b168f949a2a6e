// The terminal control sequences the terminal front end writes (ECMA-48 with
// the xterm private modes), by name, and a compile-time join of them, so that
// a signal handler can still put the terminal back with one write of a
// constant.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace vpc::ansi {

// The control sequence introducer; the parameterised sequences below are
// kCsi, their numbers and the final byte.
inline constexpr char kCsi[] = "\x1b[";
inline constexpr char kCursorPosition = 'H';  // CSI row ; col H, both from 1
inline constexpr char kCursorForward = 'C';   // CSI n C
inline constexpr char kSelectGraphicRendition = 'm';

inline constexpr char kResetAttributes[] = "\x1b[0m";
inline constexpr char kClearScreen[] = "\x1b[2J";
inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
// The cursor's shape (DECSCUSR): the terminal's own, or a blinking block or
// underline as the PC's cursor blinks.
inline constexpr char kDefaultCursorShape[] = "\x1b[0 q";
inline constexpr char kBlinkingBlockCursor[] = "\x1b[1 q";
inline constexpr char kBlinkingUnderlineCursor[] = "\x1b[3 q";
inline constexpr char kAlternateScreenOn[] = "\x1b[?1049h";
inline constexpr char kAlternateScreenOff[] = "\x1b[?1049l";

// The sequences one after the other, as one NUL-terminated array.
template <size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> join(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> out{};
  size_t at = 0;
  ((std::copy_n(parts, N - 1, out.begin() + static_cast<std::ptrdiff_t>(at)), at += N - 1), ...);
  return out;
}

}  // namespace vpc::ansi
