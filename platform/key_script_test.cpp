// Key scripts: the notation, its errors with line numbers, the script form of
// every key, and when a headless run delivers the keys.
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/error.h"
#include "platform/screen.h"

namespace {

using vpc::Key;

// Checks the key-script parser, the conversion between a key and its script form, and the moments
// at which ScriptFrontEnd hands keys to a Keyboard. The parser tests run tables of scripts through
// parse_key_script; keys_of drops the ahead flags so that a table row can list plain keys. The
// last test joins a parsed script, a front end, a Keyboard and a Screen, and each expectation
// there depends on the keys taken before it, so its lines can't be reordered.
std::vector<Key> keys_of(const std::string& script) {
  std::vector<Key> out;
  for (const auto& k : vpc::parse_key_script(script)) out.push_back(k.key);
  return out;
}

// Whole key lists are compared, so a missing, extra or misplaced key fails too. In "{{}}x" the
// first three characters name the left brace, which leaves the next "}" as an ordinary character:
// three keys in all.
TEST(KeyScriptParse, CharactersNamesAndNumbers) {
  struct Case {
    const char* script;
    std::vector<Key> keys;
  } cases[] = {
      {"ab", {Key::ch('a'), Key::ch('b')}},
      {"a b", {Key::ch('a'), Key::ch(' '), Key::ch('b')}},
      {"{Space}{Enter}{Tab}{Backspace}{Esc}", {Key::ch(32), Key::ch(13), Key::ch(9), Key::ch(8), Key::ch(27)}},
      {"{F1}{F10}{Left}{Right}{Up}{Down}",
       {Key::ext(59), Key::ext(68), Key::ext(75), Key::ext(77), Key::ext(72), Key::ext(80)}},
      {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}",
       {Key::ext(71), Key::ext(79), Key::ext(73), Key::ext(81), Key::ext(82), Key::ext(83)}},
      {"{code 7}{code 255}{scan 0}{scan 133}", {Key::ch(7), Key::ch(255), Key::ext(0), Key::ext(133)}},
      {"{{}}x", {Key::ch('{'), Key::ch('}'), Key::ch('x')}},
      {"\xc3\xa9\xe2\x96\x91", {Key::ch(0x82), Key::ch(0xB0)}},     // é and the light shade of code page 437
      {"a\nb\r\nc\n", {Key::ch('a'), Key::ch('b'), Key::ch('c')}},  // line ends are not keys
      {"# a comment {Fly}\nx\n  # not a comment",
       {Key::ch('x'), Key::ch(' '), Key::ch(' '), Key::ch('#'), Key::ch(' '), Key::ch('n'), Key::ch('o'), Key::ch('t'),
        Key::ch(' '), Key::ch('a'), Key::ch(' '), Key::ch('c'), Key::ch('o'), Key::ch('m'), Key::ch('m'), Key::ch('e'),
        Key::ch('n'), Key::ch('t')}},
      {"{code 35}x", {Key::ch('#'), Key::ch('x')}},
      {"\xef\xbb\xbf# marked as UTF-8\nok", {Key::ch('o'), Key::ch('k')}},  // a byte order mark is no key
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.script), c.keys) << c.script;
}

// The flag has to survive a line end: b and c both carry it although a newline lies between them.
// The newline and the two markers add no keys, hence four.
TEST(KeyScriptParse, AheadMarksKeysAcrossLines) {
  const auto keys = vpc::parse_key_script("a{ahead}b\nc{/ahead}d");
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_FALSE(keys[0].ahead);
  EXPECT_TRUE(keys[1].ahead);
  EXPECT_TRUE(keys[2].ahead);
  EXPECT_FALSE(keys[3].ahead);
}

// Messages are matched as substrings, so a row may leave out the source name and line where they
// don't matter. An unclosed {ahead} is expected with the source name but no line number.
TEST(KeyScriptParse, ErrorsNameTheLineAndTheText) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"ab\n{Fly}", "script:2: unknown key name {Fly}"},
      {"{f1}", "script:1: unknown key name {f1}"},
      {"{code 0}", "unknown key name {code 0}"},
      {"{code 256}", "unknown key name {code 256}"},
      {"{scan -1}", "unknown key name {scan -1}"},
      {"{}", "unknown key name {}"},
      {"x\ny\n{F1", "script:3: a \"{\" without its \"}\""},
      {"{/ahead}", "script:1: {/ahead} without {ahead}"},
      {"{ahead}{ahead}", "{ahead} inside {ahead}"},
      {"{ahead}x", "script: {ahead} is not closed"},
      {"\xe2\x82\xac", "script:1: character \"\xe2\x82\xac\" is not a key of code page 437"},
      {"a\tb", "script:1: control character 9"},
      {"\xff", "is not a key of code page 437"},
  };
  for (const auto& c : cases) {
    try {
      vpc::parse_key_script(c.script, "script");
      // Reached only when nothing was thrown; without it a script accepted by mistake would pass
      // the test.
      ADD_FAILURE() << c.script << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.script << ": " << e.what();
    }
  }
}

TEST(KeyScriptForm, EveryKeyRoundTripsThroughItsScriptForm) {
  // Starts at 1 because code 0 marks an extended key: Key::ch(0) equals Key::ext(0), which the
  // scan loop covers.
  for (int code = 1; code < 256; ++code) {
    const Key k = Key::ch(static_cast<uint8_t>(code));
    EXPECT_EQ(vpc::key_from_script(vpc::key_to_script(k)), k) << "code " << code << " as " << vpc::key_to_script(k);
  }
  for (int scan = 0; scan < 256; ++scan) {
    const Key k = Key::ext(static_cast<uint8_t>(scan));
    EXPECT_EQ(vpc::key_from_script(vpc::key_to_script(k)), k) << "scan " << scan;
  }
  EXPECT_EQ(vpc::key_to_script(Key::ext(60)), "{F2}");
  EXPECT_EQ(vpc::key_to_script(Key::ch(13)), "{Enter}");
  EXPECT_EQ(vpc::key_to_script(Key::ch('{')), "{{}");
  EXPECT_EQ(vpc::key_to_script(Key::ch(1)), "{code 1}");
  // One key exactly, else nothing.
  for (const char* bad : {"", "ab", "{F1}{F2}", "{ahead}a{/ahead}", "{Fly}"})
    EXPECT_FALSE(vpc::key_from_script(bad)) << bad;
}

// Traces one script: x and y are queued by start, a is typed at the first wait, b is queued as
// soon as a is taken, and c needs a second wait.
TEST(ScriptFrontEnd, KeysComeOnlyAtWaitsAndAheadKeysRightAway) {
  vpc::Screen screen;
  vpc::Keyboard kb;
  vpc::ScriptFrontEnd front(vpc::parse_key_script("{ahead}xy{/ahead}a{ahead}b{/ahead}c"));
  kb.set_source(&front);
  front.start(kb);
  EXPECT_EQ(kb.queued().size(), 2u) << "typed ahead at the top of the script";
  std::vector<std::string> screens_seen;
  front.on_wait = [&](const vpc::Screen& s) { screens_seen.push_back(s.row_text(0, 1).substr(0, 1)); };
  EXPECT_EQ(kb.wait_key(screen), 'x');
  EXPECT_EQ(kb.poll_key(screen), "y");
  EXPECT_EQ(front.waits(), 0);
  // This first empty poll is only counted; the next one turns into the wait that fetches a.
  EXPECT_EQ(kb.poll_key(screen), "") << "c is not typed before a wait";
  screen.put_text("W");
  EXPECT_EQ(kb.poll_key(screen), "a");  // the second empty poll: a wait
  EXPECT_EQ(front.waits(), 1);
  EXPECT_EQ(screens_seen, std::vector<std::string>{"W"}) << "the wait sees the screen as drawn";
  EXPECT_EQ(kb.queued().size(), 1u) << "b typed right after a was taken";
  EXPECT_EQ(kb.wait_key(screen), 'b');
  EXPECT_EQ(kb.wait_key(screen), 'c');
  // Only a and c cost a wait; x, y and b were already in the queue when they were asked for.
  EXPECT_EQ(front.waits(), 2);
  EXPECT_EQ(front.remaining(), 0u);
  EXPECT_EQ(kb.poll_key(screen), "");
  // The empty poll just above makes this one a wait, and the script has run out. wait_key needs no
  // such empty poll first.
  EXPECT_THROW(kb.poll_key(screen), vpc::KeysExhausted);
  EXPECT_THROW(kb.wait_key(screen), vpc::KeysExhausted);
}

}  // namespace
