// The module skeleton: the deferred pause in every mode, the blanking of the
// prompt cells, the quit path and the wait for Space on the status line.
#include "common/module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/testkit.h"

namespace {

using lesson::Module;

// Serves as a marker because it is neither -1 nor 0, the two quit_flag values the table expects;
// the test swaps it for the -1 it stored before the pause.
constexpr float kUnset = -99.0f;  // "quit_flag keeps its value"

// One row of the mode table. A braced name such as {F1} counts as one key in keys_taken, so
// "Qqx{F1}{Left} z" takes six: the Space ends the pause and z stays unread.
struct PauseCase {
  std::string name;
  float pause_code;
  std::string keys;
  size_t keys_taken;  // keys of the script the pause reads
  int mode;
  float quit_after;   // kUnset: as before the pause
};

// Many rows end in a z that must stay unread, so reading one key too many fails the count. Codes
// are rounded first and masked afterwards: 19 is 16 + 3, and -13 has the low bits 0011, so both
// give mode 3. For 2.5 the two keys taken matter, since x alone would end mode 2. PgDn is there
// because its scan code, 81, is also the character code of Q.
std::vector<PauseCase> pause_cases() {
  std::vector<PauseCase> cases = {
      {"mode 0 waits for nothing", 0, "x", 0, 0, kUnset},
      {"16 has low bits 0", 16, "x", 0, 0, kUnset},
      {"32 has low bits 0", 32, "x", 0, 0, kUnset},
      {"mode 1 takes Space only, Q ignored", 1, "Qqx{F1}{Left} z", 6, 1, 0},
      {"mode 2 ends on F1", 2, "{F1}z", 1, 2, 0},
      {"mode 2 ends on an arrow", 2, "{Left}z", 1, 2, 0},
      {"mode 2 ends on a letter", 2, "qz", 1, 2, 0},
      {"mode 3 Space, F1 and arrows ignored", 3, "{F1}{Right}x z", 4, 3, 0},
      {"mode 3 Q quits", 3, "{Left}Qz", 2, 3, -1},
      {"mode 3 lower-case q quits", 3, "qz", 1, 3, -1},
      {"mode 3 PgDn is not Q", 3, "{PgDn}Q", 2, 3, -1},
      {"mode 4 ends on any key", 4, "{Down}z", 1, 4, 0},
      {"-1 is mode 15", -1, "{F2}z", 1, 15, 0},
      {"-13 is mode 3", -13, "xQ", 2, 3, -1},
      {"19 is mode 3", 19, "Q", 1, 3, -1},
      {"2.6 rounds to 3", 2.6f, "xQ", 2, 3, -1},
      {"2.5 rounds away from zero to 3", 2.5f, "x ", 2, 3, 0},
      {"2.4 rounds to 2", 2.4f, "xQ", 1, 2, 0},
  };
  // Modes 5 to 15 share one rule, so a loop adds their rows. Home is an extended key, which shows
  // that such keys count as any key too.
  for (int mode = 5; mode <= 15; ++mode)
    cases.push_back({"mode " + std::to_string(mode) + " ends on any key", static_cast<float>(mode), "{Home}z", 1, mode, 0});
  return cases;
}

TEST(PendingPause, EveryModeAsTheTableSays) {
  for (const PauseCase& c : pause_cases()) {
    SCOPED_TRACE(c.name);
    testkit::Bench bench({}, c.keys);
    vpc::Machine& m = bench.machine;
    // ABCD fills columns 77 to 80 of row 25. The two-character prompt at column 79 covers only C
    // and D, so A and B show whether the blanking starts too far left.
    m.screen.move_cursor(25, 77);
    m.screen.put_text("ABCD");
    // Parks the cursor away from the prompt, so that a mode 0 pause can be seen to leave it alone.
    m.screen.move_cursor(3, 3);
    Module mod(m);
    mod.block.pause_code = c.pause_code;
    mod.block.prompt_pos = "2579";
    mod.block.prompt_text = "##";
    // Preset to true so that both outcomes show: a pause that goes on must write 0 over it, while
    // mode 0 must leave it as it is.
    mod.block.quit_flag = -1;
    const size_t before = bench.front.remaining();
    mod.run_pending_pause();
    EXPECT_EQ(before - bench.front.remaining(), c.keys_taken);
    EXPECT_EQ(mod.block.pause_mode, static_cast<float>(c.mode));
    // The request is cleared in mode 0 as well, so a code such as 16 does not linger in the block.
    EXPECT_EQ(mod.block.pause_code, 0.0f);
    EXPECT_EQ(mod.block.quit_flag, c.quit_after == kUnset ? -1.0f : c.quit_after);
    if (c.mode == 0) {
      EXPECT_EQ(bench.text_at(25, 77, 4), "ABCD");
      EXPECT_EQ(m.screen.cursor().row, 3);
    } else {
      // Only as many cells as prompt_text has characters are blanked, and the cursor stays on the
      // prompt's row.
      EXPECT_EQ(bench.text_at(25, 77, 4), "AB  ");
      EXPECT_EQ(m.screen.cursor().row, 25);
    }
  }
}

// With true_value set to 1 instead of the usual -1, Q must store 1. A pause that wrote a fixed -1
// would fail here.
TEST(PendingPause, TruthValuesAreCopiedFromTheBlock) {
  testkit::Bench bench({}, "Q");
  Module mod(bench.machine);
  mod.block.true_value = 1;
  mod.block.false_value = 0;
  mod.block.pause_code = 3;
  mod.block.prompt_pos = "2579";
  mod.run_pending_pause();
  EXPECT_EQ(mod.block.quit_flag, 1.0f);
}

// A mode 2 pause does not empty the keyboard first: the x typed ahead ends it without a single
// wait, and y is left in the script.
TEST(PendingPause, KeyTypedAheadEndsModeTwoAtOnce) {
  testkit::Bench bench({}, "{ahead}x{/ahead}y");
  Module mod(bench.machine);
  mod.block.pause_code = 2;
  mod.block.prompt_pos = "2579";
  mod.run_pending_pause();
  EXPECT_EQ(bench.front.waits(), 0);
  EXPECT_EQ(bench.front.remaining(), 1u);
}

// The x typed ahead is used up without ending the pause, so exactly one wait follows, for the
// Space. Nothing may be left in the keyboard queue afterwards.
TEST(PendingPause, KeyTypedAheadIsReadButIgnoredByModeOne) {
  testkit::Bench bench({}, "{ahead}x{/ahead} ");
  Module mod(bench.machine);
  mod.block.pause_code = 1;
  mod.block.prompt_pos = "2579";
  mod.run_pending_pause();
  EXPECT_EQ(bench.front.waits(), 1);
  EXPECT_EQ(bench.front.remaining(), 0u);
  EXPECT_TRUE(bench.machine.keyboard.queued().empty());
}

TEST(PendingPause, BlanksInTheColoursInForceAndKeepsTheCursorShape) {
  testkit::Bench bench({}, " ");
  vpc::Machine& m = bench.machine;
  m.screen.move_cursor(1, 1);
  m.screen.put_text(std::string(80, 'X'));
  // Set after the X characters are written, so columns 1 to 75 keep attribute 0x07. The blanked
  // cells get 0x14: background 1 in the high half, foreground 4 in the low half.
  m.screen.set_colours(4, 1);
  m.screen.move_cursor(10, 10, 0, 3, 5);
  Module mod(m);
  mod.block.pause_code = 1;
  // Five characters from column 76 end exactly in column 80, the last one of the row.
  mod.block.prompt_pos = "0176";
  mod.block.prompt_text = "Press";
  mod.run_pending_pause();
  EXPECT_EQ(bench.text_at(1, 74, 7), "XX     ");
  for (int c = 76; c <= 80; ++c) EXPECT_EQ(bench.attr_at(1, c), 0x14) << c;
  EXPECT_EQ(bench.attr_at(1, 75), 0x07);
  EXPECT_FALSE(m.screen.cursor().visible);
  EXPECT_EQ(m.screen.cursor().start, 3);
  EXPECT_EQ(m.screen.cursor().stop, 5);
}

TEST(PendingPause, EmptyPromptTextMovesTheCursorAndWritesNothing) {
  testkit::Bench bench({}, " ");
  vpc::Machine& m = bench.machine;
  m.screen.move_cursor(25, 79);
  m.screen.put_text("CD");
  m.screen.move_cursor(2, 2);
  // Copied after the set-up writes, so comparing whole pages later catches a change in any cell,
  // not just at the prompt.
  const vpc::Page page = m.screen.page(0);
  Module mod(m);
  mod.block.pause_code = 1;
  mod.block.prompt_pos = "2579";
  mod.block.prompt_text = "";
  mod.run_pending_pause();
  EXPECT_EQ(m.screen.page(0), page);
  EXPECT_EQ(m.screen.cursor().row, 25);
  EXPECT_EQ(m.screen.cursor().col, 79);
}

TEST(PendingPause, ReportsNameTheField) {
  struct Case {
    std::string name;
    float pause_code;
    std::string prompt_pos;
    std::string expect;
  };
  // Each report must name the field at fault. The position rows use mode 1, because mode 0 never
  // looks at prompt_pos.
  const std::vector<Case> cases = {
      {"pause_code past 16 bits", 40000, "2579", "Overflow: pause_code"},
      {"pause_code below -32768", -40000, "2579", "Overflow: pause_code"},
      {"prompt_pos off the screen", 1, "2681", "prompt_pos \"2681\""},
      {"prompt_pos empty", 1, "", "prompt_pos \"\""},
      {"prompt_pos column 41 on the 40-column screen", 1, "2541", "prompt_pos \"2541\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::Bench bench({}, " ");
    // On 40 columns, "2541" lies one past the right edge, though it would fit on the 80-column
    // screen.
    bench.machine.screen.set_text_mode(40);
    Module mod(bench.machine);
    mod.block.pause_code = c.pause_code;
    mod.block.prompt_pos = c.prompt_pos;
    try {
      mod.run_pending_pause();
      // Reached only when nothing was thrown; without it a missing report would pass unnoticed.
      ADD_FAILURE() << "no report";
    } catch (const vpc::PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
  }
}

TEST(PendingPause, ModeZeroNeverReadsPromptPos) {
  testkit::Bench bench;
  Module mod(bench.machine);
  // 16 has the low bits 0, so it selects mode 0 and the unusable position must not be reported.
  mod.block.pause_code = 16;
  mod.block.prompt_pos = "junk";
  EXPECT_NO_THROW(mod.run_pending_pause());
}

// A frame module in miniature: the skeleton, then a frame that changes the
// block, so that a skipped frame shows.
void tiny_frame(vpc::Machine& machine) {
  // The order matters: the pause may set quit_flag, and quit_check then leaves before the slot is
  // written or finish stores a new request. On the normal path finish puts default_pause into
  // pause_code for the next program.
  Module mod(machine);
  mod.run_pending_pause();
  mod.quit_check();
  mod.block.slot(2) = "frame ran";
  mod.finish(mod.block.default_pause, "2579");
}

TEST(QuitPath, LeavesTheBlockUnchangedButForThePauseFields) {
  struct Case {
    std::string name;
    float pause_code;
    std::string keys;
    float mode;
  };
  // The first case sets the flag by a key. In the second, 32 selects mode 0, so the pause reads no
  // key and the earlier quit_flag must survive to quit_check.
  for (const Case& c : {Case{"Q at a mode-3 pause", 3, "Q", 3}, Case{"quit_flag already set, mode 0", 32, "", 0}}) {
    SCOPED_TRACE(c.name);
    testkit::Bench bench({}, c.keys);
    vpc::Block& b = bench.machine.block;
    b.add("driver_counter", 7.0f);  // a field only the driver knows
    b.set("pause_code", c.pause_code);
    b.set("prompt_pos", std::string("1201"));
    b.set("prompt_text", std::string("ok"));
    b.set("default_pause", 1.0f);
    b.set("quit_flag", c.mode == 0 ? -1.0f : 0.0f);
    // A stale mode that neither case expects, so the pause has to overwrite it.
    b.set("pause_mode", 9.0f);
    // Comparing the whole block catches any stray write: a frame that ran would leave its text in
    // slot 2, and finish would put 1 into pause_code.
    vpc::Block expected = b;
    expected.set("pause_code", 0.0f);
    expected.set("pause_mode", c.mode);
    expected.set("quit_flag", -1.0f);
    EXPECT_EQ(bench.run(tiny_frame), "driver");
    EXPECT_TRUE(b == expected);
  }
}

TEST(QuitPath, NormalEndLeavesThePauseRequest) {
  testkit::Bench bench({}, " ");
  vpc::Block& b = bench.machine.block;
  b.set("pause_code", 1.0f);
  b.set("prompt_pos", std::string("2579"));
  b.set("default_pause", 3.0f);
  EXPECT_EQ(bench.run(tiny_frame), "driver");
  // A second view of the same block, made after the run, reads what the frame left: the 3 from
  // default_pause, now the next request.
  lesson::SharedBlock sb(b);
  EXPECT_EQ(sb.pause_code, 3.0f);
  EXPECT_EQ(sb.quit_flag, 0.0f);
  EXPECT_EQ(sb.slot(2), "frame ran");
}

TEST(WaitSpace, ShowsTheStatusTextUntilSpaceThenBlanksIt) {
  for (bool black : {false, true}) {
    SCOPED_TRACE(black ? "with background 0" : "background unchanged");
    // The Space typed ahead is discarded; F1 and x do not end the wait.
    testkit::Bench bench({}, "{ahead} {/ahead}x{F1} ");
    vpc::Machine& m = bench.machine;
    // Foreground 2 and background 4 differ from what is expected later, so the change to
    // foreground 15 shows, and so does whether background 4 is kept or replaced by 0.
    m.screen.set_colours(2, 4);
    Module mod(m);
    // The index is rounded, so 2.4 picks entry 2. Its 11 characters end in column 78 and therefore
    // start in 78 - 11 + 1 = 68.
    mod.block.status_index = 2.4f;
    mod.block.status(2) = "Press SPACE";
    std::string shown;
    int shown_fg = -1;
    bench.front.on_wait = [&](const vpc::Screen&) {
      // The wait happens more than once, since x and F1 are ignored; only the first view is kept.
      // Twelve cells are read so that column 79 is seen to be blank.
      if (shown.empty()) {
        shown = bench.text_at(25, 68, 12);
        shown_fg = bench.fg_at(25, 68);
      }
    };
    mod.wait_space(black);
    EXPECT_EQ(shown, "Press SPACE ");
    EXPECT_EQ(shown_fg, 15);
    EXPECT_EQ(bench.front.remaining(), 0u);
    EXPECT_EQ(bench.text_at(25, 68, 11), std::string(11, ' '));
    EXPECT_EQ(bench.fg_at(25, 68), 15);
    EXPECT_EQ(bench.bg_at(25, 78), black ? 0 : 4);
    EXPECT_EQ(bench.attr_at(25, 67), 0x07);  // column 67 untouched
  }
}

TEST(WaitSpace, BadStatusTextIsReported) {
  struct Case {
    std::string name;
    float index;
    size_t length;
    std::string expect;
  };
  // Index 10 is one past the last of the ten entries. A text of 79 characters would have to start
  // in column 78 - 79 + 1 = 0.
  const std::vector<Case> cases = {
      {"index 10", 10, 5, "Subscript out of range: status_text(10)"},
      {"79 characters", 1, 79, "Illegal function call: cursor column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::Bench bench({}, " ");
    Module mod(bench.machine);
    mod.block.status_index = c.index;
    mod.block.status(1) = std::string(c.length, 's');
    try {
      mod.wait_space();
      ADD_FAILURE() << "no report";
    } catch (const vpc::PlatformError& e) {
      // Finding the text at position 0 means that the message must begin with it, not merely
      // contain it.
      EXPECT_EQ(std::string(e.what()).rfind(c.expect, 0), 0u) << e.what();
    }
  }
}

TEST(WaitSpace, SeventyEightCharactersStartInColumnOne) {
  testkit::Bench bench({}, " ");
  Module mod(bench.machine);
  // The longest text that fits: 78 - 78 + 1 = 1. Entry 0 is shown because status_index is not set
  // here.
  mod.block.status(0) = std::string(78, 's');
  std::string shown;
  bench.front.on_wait = [&](const vpc::Screen&) { shown = bench.text_at(25, 1, 80); };
  mod.wait_space();
  EXPECT_EQ(shown, std::string(78, 's') + "  ");
}

// display_flag2 alone must leave the colour at 3; only mono_flag changes it to 7.
TEST(TextColour, FollowsMonoFlagOnly) {
  testkit::Bench bench;
  Module mod(bench.machine);
  mod.block.display_flag2 = -1;
  EXPECT_EQ(mod.text_colour(), 3);
  mod.block.mono_flag = -1;
  EXPECT_EQ(mod.text_colour(), 7);
}

}  // namespace

namespace {

// The scan code of an extended key is never taken as a key of its own.
TEST(WaitSpaceExtendedKey, ScanCodeThirtyTwoIsNotSpace) {
  // Scan code 32 equals the character code of Space, so a wait that looked only at the last byte
  // of a key would end too early.
  testkit::Bench bench({}, "{scan 32}x ");
  bench.machine.block.set("status_text", vpc::TextList{"Press SPACE", "", "", "", "", "", "", "", "", ""});
  lesson::Module fresh(bench.machine);
  fresh.wait_space();
  // Alt+D, then x, then Space: all three keys were read before the wait ended.
  EXPECT_EQ(bench.front.remaining(), 0u);
  EXPECT_EQ(bench.text_at(25, 68, 11), std::string(11, ' '));
}

}  // namespace
