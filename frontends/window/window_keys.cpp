// The window's key tables.
#include "frontends/window/window_keys.h"

#include "platform/cp437.h"

namespace vpc {

namespace {

// Keys that type no text, and what the PC gives for them.
const struct {
  // Matched on the symbol alone, so a modifier makes no difference: Ctrl+Right gives the same key
  // as Right.
  SDL_Keycode sym;
  Key key;
} kNamedKeys[] = {
    {SDLK_BACKSPACE, Key::ch(8)},        {SDLK_ESCAPE, Key::ch(27)},
    {SDLK_F1, Key::ext(scan::F1)},       {SDLK_F2, Key::ext(scan::F2)},
    {SDLK_F3, Key::ext(scan::F3)},       {SDLK_F4, Key::ext(scan::F4)},
    {SDLK_F5, Key::ext(scan::F5)},       {SDLK_F6, Key::ext(scan::F6)},
    {SDLK_F7, Key::ext(scan::F7)},       {SDLK_F8, Key::ext(scan::F8)},
    {SDLK_F9, Key::ext(scan::F9)},       {SDLK_F10, Key::ext(scan::F10)},
    {SDLK_UP, Key::ext(scan::Up)},       {SDLK_DOWN, Key::ext(scan::Down)},
    {SDLK_LEFT, Key::ext(scan::Left)},   {SDLK_RIGHT, Key::ext(scan::Right)},
    {SDLK_HOME, Key::ext(scan::Home)},   {SDLK_END, Key::ext(scan::End)},
    {SDLK_PAGEUP, Key::ext(scan::PgUp)}, {SDLK_PAGEDOWN, Key::ext(scan::PgDn)},
    {SDLK_INSERT, Key::ext(scan::Ins)},  {SDLK_DELETE, Key::ext(scan::Del)},
};

constexpr uint8_t kShiftTab = 15;  // the PC's scan code for Shift+Tab

}  // namespace

// The tests run in order and the first match wins; a press that matches none returns action none,
// and its key means nothing.
KeyDownResult key_down(SDL_Keycode sym, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)
    return alt ? KeyDownResult{WindowAction::toggle_fullscreen, {}} : KeyDownResult{WindowAction::key, Key::ch(13)};
  if (sym == SDLK_F11) return {WindowAction::toggle_fullscreen, {}};
  if (sym == SDLK_F12) return {WindowAction::screenshot, {}};
  if (sym == SDLK_TAB) return {WindowAction::key, shift ? Key::ext(kShiftTab) : Key::ch(9)};
  for (const auto& n : kNamedKeys)
    if (sym == n.sym) return {WindowAction::key, n.key};
  // With Ctrl a letter types no text; the PC gives it as codes 1-26.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
    // Must come before the arithmetic below, which would turn Ctrl+C into an ordinary key with
    // code 3.
    if (sym == SDLK_c) return {WindowAction::stop, {}};
    // SDL numbers the letter keys in a row as in ASCII, so Ctrl+A gives 1 and Ctrl+Z gives 26.
    return {WindowAction::key, Key::ch(static_cast<uint8_t>(sym - SDLK_a + 1))};
  }
  return {};
}

std::vector<Key> keys_for_text(std::string_view utf8) {
  std::vector<Key> keys;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many continuation bytes follow; ASCII has none.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload bits: 5, 4 or 3 of them for 1, 2 or 3 continuation
    // bytes. For C3 A9, C3 leaves 3, and (3 << 6) | 0x29 is 0xE9, which code page 437 has as 0x82.
    char32_t cp = extra ? (b & (0x3F >> extra)) : b;
    size_t j = i + 1;
    // The test on j keeps a sequence cut short by the end of the text from reading past it.
    for (int k = 0; k < extra && j < utf8.size(); ++k, ++j)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    i = j;
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters come as key presses
    if (auto byte = cp437::from_unicode(cp); byte && *byte != 0) keys.push_back(Key::ch(*byte));
  }
  return keys;
}

}  // namespace vpc
