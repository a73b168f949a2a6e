// Browser key presses and the PC keys they must give, or the browser's own use
// of them kept (shortcuts, the way out of the lesson by keyboard).
#include "frontends/web_keys.h"

#include <gtest/gtest.h>

namespace vpc {
namespace {

TEST(BrowserKeys, EveryKeyOfTheProgramsAndTheBrowsersOwn) {
  struct Case {
    BrowserKey event;
    std::optional<Key> want;
  } cases[] = {
      {{"a"}, Key::ch('a')},
      {{"A", true}, Key::ch('A')},
      {{" "}, Key::ch(32)},
      {{"{"}, Key::ch('{')},
      {{"é"}, Key::ch(0x82)},  // code page 437 letters a keyboard types
      {{"ü"}, Key::ch(0x81)},
      {{"£"}, Key::ch(0x9C)},
      {{"€"}, std::nullopt},  // no code page 437 form: not a key of the lesson
      {{"Enter"}, Key::ch(13)},
      {{"Tab"}, Key::ch(9)},
      {{"Tab", true}, std::nullopt},  // Shift+Tab leaves the lesson
      {{"Backspace"}, Key::ch(8)},
      {{"Escape"}, Key::ch(27)},
      {{"F1"}, Key::ext(scan::F1)},
      {{"F5"}, Key::ext(scan::F5)},
      {{"F10"}, Key::ext(scan::F10)},
      {{"F11"}, std::nullopt},
      {{"F12"}, std::nullopt},
      {{"ArrowLeft"}, Key::ext(scan::Left)},
      {{"ArrowRight"}, Key::ext(scan::Right)},
      {{"ArrowUp"}, Key::ext(scan::Up)},
      {{"ArrowDown"}, Key::ext(scan::Down)},
      {{"Home"}, Key::ext(scan::Home)},
      {{"End"}, Key::ext(scan::End)},
      {{"PageUp"}, Key::ext(scan::PgUp)},
      {{"PageDown"}, Key::ext(scan::PgDn)},
      {{"Insert"}, Key::ext(scan::Ins)},
      {{"Delete"}, Key::ext(scan::Del)},
      {{"c", false, true}, std::nullopt},          // Ctrl+C: the browser's copy
      {{"r", false, true}, std::nullopt},          // Ctrl+R: reload (the page asks first)
      {{"F4", false, false, true}, std::nullopt},  // Alt+F4
      {{"Tab", false, true}, std::nullopt},        // Ctrl+Tab: the next browser tab
      {{"@", false, true, true}, Key::ch('@')},    // AltGr reports Ctrl+Alt
      {{"x", false, false, false, true}, std::nullopt},
      {{"Shift"}, std::nullopt},
      {{"Dead"}, std::nullopt},
      {{"Unidentified"}, std::nullopt},
      {{""}, std::nullopt},
      {{"ab"}, std::nullopt},
      {{"\x7f"}, std::nullopt},
      {{"\xc3"}, std::nullopt},  // malformed UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event.key));
    EXPECT_EQ(browser_key(c.event), c.want);
  }
}

}  // namespace
}  // namespace vpc
