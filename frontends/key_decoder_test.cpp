// Terminal byte sequences and the PC keys they must give.
#include "frontends/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_script.h"

namespace vpc {
namespace {

// Keys in key-script notation, so that a failure reads "{F1}{Left}".
std::string decode(const std::string& bytes, bool flush_at_end = true) {
  // The decoder keeps its state between bytes, so a new one for each call stops one case from
  // leaking into the next.
  KeyDecoder d;
  std::vector<Key> keys;
  d.feed(bytes, keys);
  // Needed for input that ends in the middle of a sequence: ESC ] with nothing after it gives its
  // two keys only here. After complete input the decoder is back in its ground state and the flush
  // adds nothing.
  if (flush_at_end) d.flush(keys);
  std::string out;
  for (Key k : keys) out += key_to_script(k);
  return out;
}

// One row of a table, used by both table tests. bytes is a std::string and not a char pointer
// because input may hold a NUL: "a\0b" is built with its length, 3, as it would otherwise end
// after the a.
struct Case {
  const char* name;
  std::string bytes;
  std::string keys;
};

// Each row ends with the exact keys expected, and many add a plain letter after the sequence to
// show that typing resumes at the right byte. In the over-long row 16 of the 40 digits are stored,
// the rest set the overflow flag, the ~ ends the sequence without a key, and k is typed. In the
// mouse row the blank and the two exclamation marks after ESC [ M are swallowed as raw bytes, so q
// is the first key.
TEST(KeyDecoder, SequencesGiveTheirKeys) {
  const Case cases[] = {
      {"ascii", "Ab1 ~", "Ab1 ~"},
      {"CR and LF are Enter", "\r\n", "{Enter}{Enter}"},
      {"DEL and BS are Backspace", "\x7f\x08", "{Backspace}{Backspace}"},
      {"tab", "\t", "{Tab}"},
      {"Ctrl+A is code 1", "\x01", "{code 1}"},
      {"NUL is dropped", std::string("a\0b", 3), "ab"},
      {"UTF-8 in the code page", "\xc3\xa9\xc3\x9c\xe2\x94\x80", "\xc3\xa9\xc3\x9c\xe2\x94\x80"},
      {"UTF-8 outside the code page is dropped", "a\xe2\x82\xacz", "az"},
      {"overlong UTF-8 is dropped", "\xc0\xaf\xe0\x80\xafx", "x"},
      {"broken UTF-8 then ASCII", "\xc3x", "x"},
      {"stray continuation byte", "\x80q", "q"},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "{F1}{F2}{F3}{F4}"},
      {"vt220 F1-F10", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       "{F1}{F2}{F3}{F4}{F5}{F6}{F7}{F8}{F9}{F10}"},
      {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "{F1}{F2}{F3}{F4}{F5}"},
      {"F keys with modifiers", "\x1b[1;2P\x1b[15;5~\x1bO5Q", "{F1}{F5}{F2}"},
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "{Up}{Down}{Right}{Left}"},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "{Up}{Down}{Right}{Left}"},
      {"arrows with modifiers", "\x1b[1;5C\x1b[1;2D", "{Right}{Left}"},
      {"Home and End, every form", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       "{Home}{End}{Home}{End}{Home}{End}{Home}{End}"},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "{Ins}{Del}{PgUp}{PgDn}"},
      {"Shift+Tab", "\x1b[Z", "{scan 15}"},
      {"keypad in application mode", "\x1bOp\x1bOy\x1bOM\x1bOk", "09{Enter}+"},
      {"unknown CSI dropped whole", "a\x1b[99~b\x1b[1;5Xc", "abc"},
      {"mouse and reports dropped", "\x1b[<0;3;4M\x1b[?1;2c\x1b[200~x", "x"},
      {"over-long sequence dropped", "\x1b[" + std::string(40, '1') + "~k", "k"},
      {"unknown SS3 dropped", "\x1bOzq", "q"},
      {"control byte cuts a sequence", "\x1b[1\x03", "{code 3}"},
      {"ESC then a letter", "\x1bx", "{Esc}x"},
      {"two ESCs and an arrow", "\x1b\x1b\x1b[A", "{Esc}{Esc}{Up}"},
      // What a terminal sends back of its own accord is never typed.
      {"OSC title reply ended by ST", "a\x1b]l my title\x1b\\b", "ab"},
      {"OSC colour reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07x", "x"},
      {"DCS reply", "\x1bP1$r0m\x1b\\y", "y"},
      {"APC reply", "\x1b_Gi=1;OK\x1b\\z", "z"},
      {"PM and SOS", "\x1b^private\x1b\\\x1bXstring\x1b\\w", "w"},
      {"a string cancelled by CAN", "\x1b]0;half\x18v", "v"},
      {"X10 mouse report, raw bytes included", "\x1b[M !!q\x1b[M#\xff\xffr", "qr"},
      {"an ESC that cuts a string begins a key", "\x1b]0;t\x1b[Aq", "{Up}q"},
      {"ESC ] alone is Esc and ]", "\x1b]", "{Esc}]"},
  };
  // EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// Every input here stops where more bytes could still change its meaning, so the decoder must hold
// its keys back until flush() settles the matter.
TEST(KeyDecoder, PendingUntilTheSequenceEndsOrIsFlushed) {
  const Case cases[] = {
      {"lone ESC", "\x1b", "{Esc}"},
      {"ESC [ alone is Alt+[", "\x1b[", "{Esc}["},
      {"ESC O alone is Alt+O", "\x1bO", "{Esc}O"},
      {"half a sequence is dropped", "\x1b[1;5", ""},
      {"half a character is dropped", "\xe2\x94", ""},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<Key> keys;
    d.feed(c.bytes, keys);
    // A lone ESC may be the start of an arrow key; giving Esc at once would make every arrow type
    // an Esc first.
    EXPECT_TRUE(keys.empty()) << c.name;
    EXPECT_TRUE(d.pending()) << c.name;
    d.flush(keys);
    EXPECT_FALSE(d.pending()) << c.name;
    std::string got;
    for (Key k : keys) got += key_to_script(k);
    // The parameters decide the result: ESC [ has none and becomes two keys, while ESC [1;5 has
    // three characters of them and gives nothing.
    EXPECT_EQ(got, c.keys) << c.name;
    // After a flush the decoder starts clean.
    keys.clear();
    d.feed("\x1bOP", keys);
    // ASSERT, because keys[0] on the next line must not be read from an empty vector.
    ASSERT_EQ(keys.size(), 1u) << c.name;
    EXPECT_EQ(keys[0], Key::ext(scan::F1)) << c.name;
  }
}

// A terminal read may end anywhere within a sequence; the state lives in the decoder, so the next
// read carries on from there.
TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
  KeyDecoder d;
  std::vector<Key> keys;
  for (char c : std::string("\x1b[15~")) {
    // Checked before each byte goes in: ESC, [, 1 and 5 must give nothing, and only the ~
    // completes F5.
    EXPECT_TRUE(keys.empty());
    d.feed(static_cast<uint8_t>(c), keys);
  }
  // The final byte itself returns the decoder to ground, so a complete key needs no flush.
  EXPECT_FALSE(d.pending());
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], Key::ext(scan::F5));
}

}  // namespace
}  // namespace vpc
