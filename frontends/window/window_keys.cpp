// The window's key tables.
#include "frontends/window/window_keys.h"

#include "platform/cp437.h"

namespace vpc {

KeyDownResult key_down(SDL_Keycode sym, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  auto key = [](Key k) { return KeyDownResult{WindowAction::key, k}; };
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return {WindowAction::toggle_fullscreen, {}};
      return key(Key::ch(13));
    case SDLK_F11: return {WindowAction::toggle_fullscreen, {}};
    case SDLK_F12: return {WindowAction::screenshot, {}};
    case SDLK_TAB: return key(shift ? Key::ext(15) : Key::ch(9));  // Shift+Tab: scan code 15
    case SDLK_BACKSPACE: return key(Key::ch(8));
    case SDLK_ESCAPE: return key(Key::ch(27));
    case SDLK_F1: return key(Key::ext(scan::F1));
    case SDLK_F2: return key(Key::ext(scan::F2));
    case SDLK_F3: return key(Key::ext(scan::F3));
    case SDLK_F4: return key(Key::ext(scan::F4));
    case SDLK_F5: return key(Key::ext(scan::F5));
    case SDLK_F6: return key(Key::ext(scan::F6));
    case SDLK_F7: return key(Key::ext(scan::F7));
    case SDLK_F8: return key(Key::ext(scan::F8));
    case SDLK_F9: return key(Key::ext(scan::F9));
    case SDLK_F10: return key(Key::ext(scan::F10));
    case SDLK_UP: return key(Key::ext(scan::Up));
    case SDLK_DOWN: return key(Key::ext(scan::Down));
    case SDLK_LEFT: return key(Key::ext(scan::Left));
    case SDLK_RIGHT: return key(Key::ext(scan::Right));
    case SDLK_HOME: return key(Key::ext(scan::Home));
    case SDLK_END: return key(Key::ext(scan::End));
    case SDLK_PAGEUP: return key(Key::ext(scan::PgUp));
    case SDLK_PAGEDOWN: return key(Key::ext(scan::PgDn));
    case SDLK_INSERT: return key(Key::ext(scan::Ins));
    case SDLK_DELETE: return key(Key::ext(scan::Del));
    default: break;
  }
  // With Ctrl a letter types no text; the PC gives it as codes 1-26.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
    if (sym == SDLK_c) return {WindowAction::stop, {}};
    return key(Key::ch(static_cast<uint8_t>(sym - SDLK_a + 1)));
  }
  return {};
}

std::vector<Key> keys_for_text(std::string_view utf8) {
  std::vector<Key> keys;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = extra ? (b & (0x3F >> extra)) : b;
    size_t j = i + 1;
    for (int k = 0; k < extra && j < utf8.size(); ++k, ++j) cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    i = j;
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters come as key presses
    if (auto byte = cp437::from_unicode(cp); byte && *byte != 0) keys.push_back(Key::ch(*byte));
  }
  return keys;
}

}  // namespace vpc
