// The line editor key by key, and the entry area around it.
#include "sheetedit/line_editor.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/testkit.h"

namespace lesson {
namespace {

// Drives the line editor with scripted keys and checks the text, cursor, beeps and key codes, then
// does the same for the four-line entry area. EditorBench builds a machine, Module, HelpPage and
// LineEditor for one key script, and AreaBench adds the instructions. Scripts must contain the
// Enters that end their lines, since edit_field returns on nothing else. Where the state between
// keys matters, a test hooks on_wait, which runs before a key is delivered and so sees the effect
// of the key before it.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A field as field_text holds it: the typed part, then underscores to 70.
std::string field(const std::string& typed) { return typed + std::string(70 - typed.size(), '_'); }

struct EditorBench {
  explicit EditorBench(const std::string& keys) : bench({}, keys), mod(bench.machine), help(mod), editor(mod, help) {
    mod.bind_record();
    mod.load_clear_window_routine();
  }
  // Width 70 from column 5 makes column 74 the last one, the limit that the cursor columns in the
  // tests refer to.
  std::string edit() { return editor.edit_field(15, 5, 70, allowed_chars(), 15, 0); }
  // Built in this order because each later member takes a reference to an earlier one.
  testkit::Bench bench;
  Module mod;
  HelpPage help;
  LineEditor editor;
};

TEST(AllowedChars, AreThePrintableAsciiButUnderscoreInTheirThreeSets) {
  const std::string& a = allowed_chars();
  // Codes 32 to 126 are 95 characters, and leaving out the underscore gives 94: 53 letters and
  // space, 10 digits, 31 signs.
  ASSERT_EQ(a.size(), 94u);
  EXPECT_EQ(a.substr(0, 53), "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ");
  EXPECT_EQ(a.substr(53, 10), "0123456789");
  EXPECT_EQ(a.substr(63), "!@#$%^&*()-+={[}]:;'~`?/>.<,|\\\"");
  for (int c = 32; c <= 126; ++c) {
    EXPECT_EQ(a.find(static_cast<char>(c)) != std::string::npos, c != '_') << "code " << c;
  }
}

struct Case {
  const char* name;
  std::string keys;
  // Underscores here tell a place that was never filled from a typed blank, a difference the
  // returned string no longer shows.
  std::string field_text;  // as edit_field holds it, underscores included
  int cursor_col;
  long beeps;
};

TEST(EditField, KeysChangeTheTextAndTheCursorAsTheKeyTableSays) {
  // Fills the field exactly; the cursor then rests on column 74 instead of moving past it.
  const std::string seventy = repeat("0123456789", 7);
  // From column 74, 69 steps left lead to column 5, the first place.
  const std::string left69 = repeat("{Left}", 69);
  // Tab rows follow from stops at multiples of 8: nine Tabs from column 5 reach 8, 16 and so on to
  // 72, and the tenth is held at 74. In the Backspace rows the cursor moves left before deleting,
  // so "ab", Left, Backspace removes "a" and ends in column 5.
  const Case cases[] = {
      {"typing overwrites and advances", "abc", field("abc"), 8, 0},
      {"Tab at 5 goes to 8", "{Tab}", field(""), 8, 0},
      {"Tab at 8 goes to 16", "{Tab}{Tab}", field(""), 16, 0},
      {"nine Tabs reach 72", repeat("{Tab}", 9), field(""), 72, 0},
      {"Tab at 72 stops at the last column", repeat("{Tab}", 10), field(""), 74, 0},
      {"Tab at 73 stops at the last column", repeat("{Tab}", 9) + "{Right}{Tab}", field(""), 74, 0},
      {"Tab after typing keeps the text", "ab{Tab}c", field("ab_c"), 9, 0},
      {"the 71st character replaces the 70th", seventy + "X", seventy.substr(0, 69) + "X", 74, 0},
      {"Del at the last column", seventy + "{Del}", seventy.substr(0, 69) + "_", 74, 0},
      {"Del in the middle closes the gap", "abcd{Left}{Left}{Left}{Del}", field("acd"), 6, 0},
      {"Backspace at column 6 deletes the first character", "ab{Left}{Backspace}", field("b"), 5, 0},
      {"Backspace after typing", "abc{Backspace}", field("ab"), 7, 0},
      {"Backspace at column 5 beeps and deletes nothing", "ab{Left}{Left}{Backspace}", field("ab"), 5, 1},
      {"Left at the first column does nothing", "{Left}", field(""), 5, 0},
      {"Right at the last column does nothing", repeat("{Tab}", 10) + "{Right}", field(""), 74, 0},
      {"Right moves over places without text", "{Right}{Right}x", field("__x"), 8, 0},
      {"Ins then typing shifts right", "abc{Left}{Left}{Left}{Ins}XY", field("XYabc"), 7, 0},
      {"insert drops the last character", seventy + left69 + "{Ins}X", 'X' + seventy.substr(0, 69), 6, 0},
      {"insert at the last column replaces it", seventy + "{Ins}X", seventy.substr(0, 69) + "X", 74, 0},
      {"Ins twice is overwrite again", "ab{Left}{Left}{Ins}{Ins}X", field("Xb"), 6, 0},
      {"underscore cannot be typed", "a_b", field("ab"), 7, 0},
      {"codes above 126 cannot be typed", "a{code 127}{code 130}\xC3\xA9{code 255}b", field("ab"), 7, 0},
      {"control codes other than 8, 9, 13 are ignored", "a{code 1}{Esc}{code 10}b", field("ab"), 7, 0},
      {"F1 and other extended keys do nothing", "a{F1}{Up}{Home}{F10}b", field("ab"), 7, 0},
      {"every sign can be typed", "!@#$%^&*()-+={{}[}]:;'~`?/>.<,|\\\"", field("!@#$%^&*()-+={[}]:;'~`?/>.<,|\\\""), 36,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorBench eb(c.keys + "{Enter}");
    const std::string result = eb.edit();
    EXPECT_EQ(eb.editor.field_text(), c.field_text);
    std::string blanks = c.field_text;
    for (char& ch : blanks)
      if (ch == '_') ch = ' ';
    EXPECT_EQ(result, blanks);
    // edit_field does not redraw on Enter, so the underscores are still on the screen; blanking
    // them is left to edit_entry_area.
    EXPECT_EQ(eb.bench.text_at(15, 5, 70), c.field_text) << "the screen shows the field";
    EXPECT_EQ(eb.editor.cursor_col(), c.cursor_col);
    EXPECT_EQ(eb.bench.machine.beeps(), c.beeps);
    EXPECT_EQ(eb.mod.block.key_code, 13.0f) << "Enter is the last key handled";
  }
}

TEST(EditField, KeyCodeFollowsEveryKeyHandled) {
  EditorBench eb("a{Up}{code 1}{F1}_{Enter}");
  std::vector<float> seen;
  eb.bench.front.on_wait = [&](const vpc::Screen&) { seen.push_back(eb.mod.block.key_code); };
  eb.mod.block.key_code = -5;
  eb.edit();
  // Before each key the code of the key before it: character codes, scan codes.
  EXPECT_EQ(seen, (std::vector<float>{-5, 97, 72, 1, 59, 95}));
  EXPECT_EQ(eb.mod.block.key_code, 13.0f);
}

TEST(EditField, CursorShapeShowsTheModeAndIsHiddenAfterEnter) {
  EditorBench eb("{Ins}a{Ins}{Enter}");
  std::vector<vpc::Cursor> seen;
  eb.bench.front.on_wait = [&](const vpc::Screen& s) { seen.push_back(s.cursor()); };
  eb.edit();
  ASSERT_EQ(seen.size(), 4u);
  // One entry for each wait, before Ins, "a", Ins and Enter: Ins changes the shape but not the
  // column, and "a" changes the column but not the shape.
  const int starts[] = {6, 1, 1, 6};
  const int cols[] = {5, 5, 6, 6};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(seen[i].visible);
    EXPECT_EQ(seen[i].start, starts[i]);
    EXPECT_EQ(seen[i].stop, 7);
    EXPECT_EQ(seen[i].row, 15);
    EXPECT_EQ(seen[i].col, cols[i]);
  }
  EXPECT_FALSE(eb.bench.machine.screen.cursor().visible);
}

TEST(EditField, ClearsFunctionKeyTextsAndDiscardsWaitingKeys) {
  EditorBench eb("{ahead}zz{/ahead}{F3}a{Enter}");
  // A text on F3 would hide its scan code; edit_field has to empty it before the key arrives.
  eb.bench.machine.keyboard.set_key_text(3, "LIST");
  eb.edit();
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(eb.bench.machine.keyboard.key_text(n), "") << "F" << n;
  // The keys typed ahead never reach the line, and F3 arrives as a raw key.
  EXPECT_EQ(eb.editor.field_text(), field("a"));
}

TEST(EditField, FieldTextUsesTheGivenColours) {
  EditorBench eb("ab{Enter}");
  eb.edit();
  // Columns 5 and 6 hold typed characters, 7 and 74 underscores, so both kinds of place are
  // checked.
  for (int col : {5, 6, 7, 74}) {
    EXPECT_EQ(eb.bench.fg_at(15, col), 15) << col;
    EXPECT_EQ(eb.bench.bg_at(15, col), 0) << col;
  }
}

// ---- the entry area ----

struct AreaBench : EditorBench {
  explicit AreaBench(const std::string& keys, std::vector<std::string> lines = {"Write your objective."})
      : EditorBench(keys) {
    instructions.lines = std::move(lines);
  }
  // Row 15 puts the entry lines on rows 15 to 18, the instructions from row 20 and the hint on row
  // 24.
  void run() { editor.edit_entry_area(instructions, 15, 5, 70); }
  LineBuffer instructions;
};

TEST(EntryArea, ShowsFourFieldsTheInstructionsAndTheHint) {
  AreaBench ab("a{Enter}b{Enter}c{Enter}d{Enter}",
               {"line one", "line two", "", "", "fifth line that runs on under the hint"});
  std::vector<std::string> first_view;
  ab.bench.front.on_wait = [&](const vpc::Screen& s) {
    // Rows are stored at the first wait alone, before a key has changed anything; index 19 is
    // therefore row 20.
    if (first_view.empty())
      for (int r = 1; r <= 25; ++r) first_view.push_back(s.row_text(0, r));
  };
  // Old text on row 25 shows whether the clearing reaches the bottom row.
  ab.bench.machine.screen.move_cursor(25, 1);
  ab.bench.machine.screen.put_text("old status");
  ab.run();
  ASSERT_EQ(first_view.size(), 25u);
  for (int r = 15; r <= 18; ++r) EXPECT_EQ(first_view[r - 1].substr(4, 70), std::string(70, '_')) << r;
  EXPECT_EQ(first_view[19].substr(4, 8), "line one");
  EXPECT_EQ(first_view[20].substr(4, 8), "line two");
  EXPECT_EQ(first_view[23].substr(58, 20), "F2 = Help on writing");
  EXPECT_EQ(first_view[23].substr(4, 20), "fifth line that runs") << "the fifth line shares row 24";
  EXPECT_EQ(first_view[24], std::string(80, ' ')) << "rows 15-25 are cleared first";
  // Instructions and hint differ in colour, so this fails if the foreground is not set again
  // between them.
  EXPECT_EQ(ab.bench.fg_at(20, 5), 3);
  EXPECT_EQ(ab.bench.fg_at(24, 59), 15);
  EXPECT_EQ(ab.bench.bg_at(24, 59), 0);
  const char* typed[] = {"a", "b", "c", "d"};
  for (int r = 15; r <= 18; ++r) EXPECT_EQ(ab.bench.text_at(r, 5, 70), typed[r - 15] + std::string(69, ' ')) << r;
}

TEST(EntryArea, MonoDisplayShowsInstructionsInWhite) {
  AreaBench ab("a{Enter}{Enter}");
  ab.mod.block.set_flag(ab.mod.block.mono_flag, true);
  ab.run();
  EXPECT_EQ(ab.bench.fg_at(20, 5), 7);
}

TEST(EntryArea, TheFirstLineMustNotStayEmpty) {
  for (const char* first : {"{Enter}", "   {Enter}"}) {
    SCOPED_TRACE(first);
    AreaBench ab(std::string(first) + "x{Enter}{Enter}");
    std::vector<std::pair<std::string, int>> seen;  // row 15 and the cursor column at each wait
    ab.bench.front.on_wait = [&](const vpc::Screen& s) {
      seen.emplace_back(s.row_text(0, 15).substr(4, 70), s.cursor().col);
    };
    ab.run();
    // The wait after the first Enter is again on row 15, column 5, on a fresh field.
    const size_t again = std::string(first) == "{Enter}" ? 1 : 4;
    ASSERT_GT(seen.size(), again);
    EXPECT_EQ(seen[again].first, std::string(70, '_'));
    EXPECT_EQ(seen[again].second, 5);
    EXPECT_EQ(ab.bench.text_at(15, 5, 2), "x ");
  }
}

TEST(EntryArea, AnEmptyLaterLineEndsTheAreaAndBlanksTheRowsBelow) {
  AreaBench ab("one{Enter}{Enter}");
  ab.run();
  EXPECT_EQ(ab.bench.text_at(15, 5, 4), "one ");
  // Row 16 is blanked by writing back its own empty text, rows 17 and 18 by the loop that follows
  // an empty line.
  EXPECT_EQ(ab.bench.text_at(16, 1, 80), std::string(80, ' ')) << "the empty line shows blanks";
  EXPECT_EQ(ab.bench.text_at(17, 1, 80), std::string(80, ' '));
  EXPECT_EQ(ab.bench.text_at(18, 1, 80), std::string(80, ' '));
  EXPECT_EQ(ab.bench.text_at(20, 5, 21), "Write your objective.") << "the instructions stay";
  // No keys left over means that the second Enter ended the area without a third line being
  // offered.
  EXPECT_EQ(ab.bench.front.remaining(), 0u);
}

TEST(EntryArea, AnEmptyFourthLineEndsTheAreaWithNothingMoreBlanked) {
  AreaBench ab("a{Enter}b{Enter}c{Enter}{Enter}");
  // Here the empty line is the last, row 18, so the blanking loop has no rows and must not run on
  // into the instructions.
  ab.run();
  EXPECT_EQ(ab.bench.text_at(17, 5, 1), "c");
  EXPECT_EQ(ab.bench.text_at(18, 5, 70), std::string(70, ' '));
  EXPECT_EQ(ab.bench.text_at(20, 5, 21), "Write your objective.");
}

TEST(EntryArea, EachLineStartsInOverwriteModeAndDiscardsKeysTypedAhead) {
  // Insert mode on line 1 does not carry over: "c" overwrites on line 2.
  AreaBench ab("{Ins}ab{Enter}{ahead}q{/ahead}ab{Left}{Left}c{Enter}{Enter}");
  vpc::Cursor at_line2;
  int waits = 0;
  ab.bench.front.on_wait = [&](const vpc::Screen& s) {
    if (waits++ == 4) at_line2 = s.cursor();
  };
  ab.run();
  EXPECT_EQ(at_line2.row, 16);
  EXPECT_EQ(at_line2.start, 6);
  EXPECT_EQ(ab.bench.text_at(15, 5, 3), "ab ");
  // Overwriting turns "ab" into "cb"; insert mode carried over would give "cab", and a kept "q"
  // would stand in front.
  EXPECT_EQ(ab.bench.text_at(16, 5, 3), "cb ");
}

}  // namespace
}  // namespace lesson
