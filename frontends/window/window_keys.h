// Window keyboard events turned into PC keys and window actions: pure tables,
// so that they are tested without a display.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace vpc {

enum class WindowAction { none, key, stop, toggle_fullscreen, screenshot };

struct KeyDownResult {
  WindowAction action = WindowAction::none;
  Key key{};
};

// A key press: the keys that give no text (Enter, Tab, Backspace, Esc, F1-F10,
// the cursor block), Ctrl+letters as codes 1-26, Ctrl+C as the end of the run,
// F11 and Alt+Enter to switch full screen, F12 for a screenshot. Keys that type
// a character give none here: their text comes as text input.
KeyDownResult key_down(SDL_Keycode sym, uint16_t mod);

// Text input (UTF-8) as code page 437 characters; a character the code page
// lacks is dropped.
std::vector<Key> keys_for_text(std::string_view utf8);

}  // namespace vpc
