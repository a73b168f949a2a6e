// The browser's key names as PC keys.
#include "frontends/web_keys.h"

#include "platform/cp437.h"

namespace vpc {
namespace {

struct Named {
  std::string_view name;
  Key key;
};

// Keys with a character code carry it first with a zero scan code; the others carry 0 and their
// scan code. A name not listed here, such as F11, falls through to the single-character path and
// is refused there for its length.
constexpr Named kNamed[] = {
    {"Enter", Key{13, 0}},
    {"Tab", Key{9, 0}},
    {"Backspace", Key{8, 0}},
    {"Escape", Key{27, 0}},
    {"Esc", Key{27, 0}},
    {"F1", Key{0, scan::F1}},
    {"F2", Key{0, scan::F2}},
    {"F3", Key{0, scan::F3}},
    {"F4", Key{0, scan::F4}},
    {"F5", Key{0, scan::F5}},
    {"F6", Key{0, scan::F6}},
    {"F7", Key{0, scan::F7}},
    {"F8", Key{0, scan::F8}},
    {"F9", Key{0, scan::F9}},
    {"F10", Key{0, scan::F10}},
    {"ArrowLeft", Key{0, scan::Left}},
    {"ArrowRight", Key{0, scan::Right}},
    {"ArrowUp", Key{0, scan::Up}},
    {"ArrowDown", Key{0, scan::Down}},
    {"Home", Key{0, scan::Home}},
    {"End", Key{0, scan::End}},
    {"PageUp", Key{0, scan::PgUp}},
    {"PageDown", Key{0, scan::PgDn}},
    {"Insert", Key{0, scan::Ins}},
    {"Delete", Key{0, scan::Del}},
};

// The one code point of a UTF-8 text, or nothing when it holds more or fewer.
std::optional<char32_t> single_code_point(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one, such
  // as a stray continuation byte.
  size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (n == 0 || s.size() != n) return std::nullopt;
  // The mask drops the length bits. For "é" (C3 A9), n is 2, C3 & 1F gives 3, and the loop makes
  // (3 << 6) | 29 hex = E9.
  char32_t cp = n == 1 ? b0 : b0 & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

}  // namespace

std::optional<Key> browser_key(const BrowserKey& e) {
  const bool altgr = e.ctrl && e.alt;
  if (e.meta) return std::nullopt;
  // Must come before the table search, which would match Tab whatever the shift state.
  if (e.key == "Tab" && e.shift) return std::nullopt;
  for (const Named& n : kNamed) {
    if (e.key != n.name) continue;
    // Alt+F4 and Ctrl+Tab belong to the browser and the desktop.
    if ((e.ctrl || e.alt) && !altgr) return std::nullopt;
    return n.key;
  }
  if ((e.ctrl || e.alt) && !altgr) return std::nullopt;
  const auto cp = single_code_point(e.key);
  // Control codes are taken only by name through the table, never as raw characters.
  if (!cp || *cp < 32 || *cp == 127) return std::nullopt;
  const auto byte = cp437::from_unicode(*cp);
  if (!byte) return std::nullopt;
  return Key::ch(*byte);
}

}  // namespace vpc
