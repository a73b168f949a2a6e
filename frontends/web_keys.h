// Browser keyboard events turned into PC keys: a pure table over the
// KeyboardEvent's `key` value and its modifiers, so that the web player's
// keys are tested natively, without a browser.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace vpc {

struct BrowserKey {
  std::string_view key;  // KeyboardEvent.key, UTF-8 ("a", "é", "Enter", "F1", "ArrowLeft")
  bool shift = false, ctrl = false, alt = false, meta = false;
};

// The PC key of a key press, or nothing when the lesson does not take it (the
// browser then keeps its own use of the key). Characters come through code
// page 437; Space, Enter, Tab, Backspace, Esc, F1-F10 and the cursor block by
// name. Ctrl, Alt or Meta with a character stays the browser's (shortcuts),
// except Ctrl+Alt together, which is how AltGr reports its characters.
// Shift+Tab is left to the browser: it is the way out of the lesson for a
// learner who uses the keyboard alone.
std::optional<Key> browser_key(const BrowserKey& event);

}  // namespace vpc
