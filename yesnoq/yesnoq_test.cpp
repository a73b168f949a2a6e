// yesnoq on the headless bench: the page, the two text blocks, the six answer
// fields and the expected answers.
#include "yesnoq/yesnoq.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontends/png/png.h"
#include "frontends/render.h"
#include "platform/dump.h"
#include "platform/key_script.h"
#include "tests/testkit.h"

namespace {

// These rows must match kAnswerRows in yesnoq.cpp. Row 15 has no field, so the rows cannot be
// computed by counting up from 13.
const int kRows[6] = {13, 14, 16, 17, 18, 19};

// The bench's script front end, with a look at the screen when the program pauses.
class WatchedFront : public vpc::ScriptFrontEnd {
 public:
  using vpc::ScriptFrontEnd::ScriptFrontEnd;
  // May stay empty. When set, it runs before the base class handles the delay, so it sees the
  // learner's letters before the expected answers cover them.
  std::function<void(const vpc::Screen&, int)> on_delay;
  void delay(const vpc::Screen& screen, int ms) override {
    if (on_delay) on_delay(screen, ms);
    // The base class must still get the call, because a test reads delayed_ms() afterwards.
    vpc::ScriptFrontEnd::delay(screen, ms);
  }
};

// One yesnoq run with scripted keys. The machine is handed a pointer to this object's own front,
// so a Question has to stay where it was built.
struct Question {
  Question(const std::vector<std::string>& records, const std::string& keys)
      : bench(records), front(vpc::parse_key_script(keys, "test keys")) {
    bench.machine.set_front_end(&front);
    front.start(bench.machine.keyboard);
    auto& blk = bench.machine.block;
    blk.set("frame_first", 1.0f);
    // Every record counts as part of the frame by default, so a lesson without ">" ends at its
    // last record. Tests that need another bound set it before run().
    blk.set("frame_last", static_cast<float>(records.size()));
    blk.set("default_pause", 2.0f);
  }
  void set(const std::string& name, vpc::Value v) { bench.machine.block.set(name, std::move(v)); }
  // The name must be one the block knows and its value a float; std::get throws for any other
  // type.
  float number(const std::string& name) const { return std::get<float>(*bench.machine.block.find(name)); }
  const vpc::Screen& screen() const { return bench.machine.screen; }
  std::string run() { return bench.run(lesson::run_yesnoq); }
  testkit::Bench bench;
  WatchedFront front;
};

// Row and column count from 1, and c - 1 + n may not pass the row's 40 cells. Column 40 with n = 1
// reads index 39, the last one.
std::string cells(const vpc::Screen& s, int r, int c, int n) {
  const auto& row = s.graphics_cells()[static_cast<size_t>(r - 1)];
  return std::string(row.begin() + c - 1, row.begin() + c - 1 + n);
}

// Collects the non-zero pixel colours of one 8 by 8 cell, so a blank cell gives an empty set. Row
// 13, column 5 covers x 32 to 39 and y 96 to 103.
std::set<int> cell_colours(const vpc::Screen& s, int r, int c) {
  std::set<int> out;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (int v = s.pixel(8 * (c - 1) + x, 8 * (r - 1) + y)) out.insert(v);
  return out;
}

// The six answer cells as text.
std::string answers(const vpc::Screen& s) {
  std::string out;
  for (int r : kRows) out += cells(s, r, 5, 1);
  return out;
}

TEST(YesnoqPage, BorderedPageOnBackgroundNineteenOrEight) {
  struct Case {
    float mono, flag2;
    int background;
  } cases[] = {{0, 0, 19}, {-1, 0, 8}, {0, -1, 8}};
  // Either flag alone is enough for background 8. All six keys are needed, since the program
  // returns only after the sixth answer.
  for (const Case& c : cases) {
    Question q({"Intro"}, "YYYYYY");
    q.set("mono_flag", c.mono);
    q.set("display_flag2", c.flag2);
    EXPECT_EQ(q.run(), "driver");
    EXPECT_EQ(q.screen().mode(), vpc::Mode::graphics);
    EXPECT_EQ(q.screen().graphics_background(), c.background);
    EXPECT_EQ(q.screen().graphics_palette(), 1);
  }
  Question q({"Intro"}, "YYYYYY");
  q.run();
  for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 0}, {10, 199}, {12, 2}, {12, 199}, {319, 0}, {319, 2}})
    EXPECT_EQ(q.screen().pixel(x, y), 3) << x << "," << y;
  // These points lie beside and between the double lines: x = 11 is between the verticals at 10
  // and 12, y = 1 between the horizontals at 0 and 2.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{11, 100}, {9, 100}, {13, 100}, {319, 1}, {319, 3}, {12, 1}})
    EXPECT_EQ(q.screen().pixel(x, y), 0) << x << "," << y;
}

TEST(YesnoqAnswers, OnlyYAndNAreTakenAndShownInUpperCase) {
  // F1 and Alt+2 (whose scan byte is the code of "y") are one refused key each.
  Question q({"Intro"}, "1{Enter} y{F1}{scan 121}n_NYyn");
  std::vector<std::string> at_waits;
  // Each entry is taken before its key arrives, so it shows the effect of the keys before it.
  // Twelve keys give twelve entries: the second half of F1 or Alt+2 is already there and causes no
  // further wait.
  q.front.on_wait = [&](const vpc::Screen& s) { at_waits.push_back(answers(s)); };
  std::string before_reveal;
  q.front.on_delay = [&](const vpc::Screen& s, int) { before_reveal = answers(s); };
  q.run();
  EXPECT_EQ(q.bench.machine.beeps(), 6);
  const std::vector<std::string> want = {"_     ", "_     ", "_     ",
                                         "_     ",                      // 1, Enter, Space beep; y answers field 1
                                         "Y_    ", "Y_    ", "Y_    ",  // F1 and Alt+2 beep; n answers field 2
                                         "YN_   ", "YN_   ",            // _ beeps; N
                                         "YNN_  ", "YNNY_ ", "YNNYY_"};
  EXPECT_EQ(at_waits, want);
  EXPECT_EQ(before_reveal, "YNNYYN");
  // The learner's letters are in colour 1, until the expected answers cover them.
  EXPECT_EQ(answers(q.screen()), "YYYYYY");
  // Exactly {2} also proves that no pixel of the learner's letter in colour 1 is left under the
  // "Y".
  for (int r : kRows) EXPECT_EQ(cell_colours(q.screen(), r, 5), std::set<int>{2}) << r;
}

TEST(YesnoqAnswers, TheLearnersLettersAreInColourOneBeforeTheReveal) {
  Question q({"Intro"}, "nnnnnn");
  std::vector<std::set<int>> colours;
  q.front.on_delay = [&](const vpc::Screen& s, int ms) {
    EXPECT_GT(ms, 0);
    for (int r : kRows) colours.push_back(cell_colours(s, r, 5));
  };
  q.run();
  // Six sets, one per field, also show that the program paused just once; a second pause would
  // have added six more.
  EXPECT_EQ(colours, std::vector<std::set<int>>(6, std::set<int>{1}));
  EXPECT_GT(q.front.delayed_ms(), 0);
}

TEST(YesnoqAnswers, KeysWaitingAtTheStartAreDiscardedButNotBetweenTries) {
  // The keys typed ahead before the run are thrown away; those typed ahead
  // while a field waits are the next tries.
  Question q({"Intro"}, "{ahead}YYYYYY{/ahead}N 1{ahead}2y{/ahead}NNNN");
  std::string before_reveal;
  q.front.on_delay = [&](const vpc::Screen& s, int) { before_reveal = answers(s); };
  q.run();
  EXPECT_EQ(before_reveal, "NYNNNN");
  EXPECT_EQ(q.bench.machine.beeps(), 3);
}

TEST(YesnoqText, FirstBlockFromRowThreeSecondFromRowTwentyTwo) {
  // The last record lies within frame_last, so only the second ">" keeps it off the screen. "&x"
  // has no digit after the marker and is expected to take entry 0.
  Question q({"First &1 line", "&xSecond", ">", "After one", "After two", ">", "not shown"}, "YYYYYY");
  q.set("frame_last", 7.0f);
  q.set("subst", vpc::TextList{"Zero", "Pat", "", "", "", "", "", "", "", ""});
  q.run();
  EXPECT_EQ(cells(q.screen(), 3, 1, 16), "  First Pat line");
  EXPECT_EQ(cells(q.screen(), 4, 3, 10), "ZeroSecond");
  EXPECT_EQ(cells(q.screen(), 5, 3, 10), std::string(10, ' '));
  EXPECT_EQ(cells(q.screen(), 22, 3, 9), "After one");
  EXPECT_EQ(cells(q.screen(), 23, 3, 9), "After two");
  EXPECT_EQ(cells(q.screen(), 24, 3, 9), std::string(9, ' '));
  EXPECT_EQ(cell_colours(q.screen(), 3, 3), std::set<int>{3});
  EXPECT_EQ(cell_colours(q.screen(), 22, 3), std::set<int>{3});
  EXPECT_EQ(q.number("pause_code"), 2);
  EXPECT_EQ(std::get<std::string>(*q.bench.machine.block.find("prompt_pos")), "2539");
}

TEST(YesnoqText, OnlyTheFirstMarkerOfALineIsReplacedAndLinesAreCutAtColumnThirtyNine) {
  // The cut comes after the substitution: "&1" and 38 x's become 41 characters, of which 40 - 3 =
  // 37 fit in columns 3 to 39. That leaves "ONE" and 34 x's.
  Question q({"a&1 b&2 c", "&1" + std::string(38, 'x')}, "YYYYYY");
  q.set("subst", vpc::TextList{"", "ONE", "TWO", "", "", "", "", "", "", ""});
  q.run();
  EXPECT_EQ(cells(q.screen(), 3, 3, 11), "aONE b&2 c ");
  EXPECT_EQ(cells(q.screen(), 4, 3, 37), "ONE" + std::string(34, 'x'));
  EXPECT_EQ(cells(q.screen(), 4, 40, 1), " ");
}

TEST(YesnoqText, EmptyFirstBlockStillAsksAndTheSecondStartsOnTheNextRecord) {
  // The first block stops on record 1 at once but still steps past it, so the second block begins
  // at record 2.
  Question q({">", "Second"}, "YYYYYY");
  q.run();
  for (int r = 3; r <= 12; ++r) EXPECT_EQ(cells(q.screen(), r, 1, 40), std::string(40, ' ')) << r;
  EXPECT_EQ(cells(q.screen(), 22, 3, 6), "Second");
  EXPECT_EQ(answers(q.screen()), "YYYYYY");
}

TEST(YesnoqText, FirstBlockEndingAtFrameLastLeavesTheSecondEmpty) {
  // Record 3 ends the first block because it is past frame_last, and the step after it leads to
  // record 4. The second block therefore starts out of bounds and writes nothing.
  Question q({"One", "Two", "Beyond the frame"}, "YYYYYY");
  q.set("frame_last", 2.0f);
  q.run();
  EXPECT_EQ(cells(q.screen(), 4, 3, 3), "Two");
  for (int r = 22; r <= 25; ++r) EXPECT_EQ(cells(q.screen(), r, 1, 40), std::string(40, ' ')) << r;
}

TEST(YesnoqReturn, QuitAfterThePauseDrawsNothing) {
  Question q({"Intro"}, "q");
  // A pending pause is what reads the "q"; the quit check then returns before the switch to
  // graphics, so the old text screen must survive.
  q.set("pause_code", 3.0f);
  q.set("prompt_pos", std::string("2501"));
  q.bench.machine.screen.put_text("old");
  EXPECT_EQ(q.run(), "driver");
  EXPECT_EQ(q.screen().mode(), vpc::Mode::text);
  EXPECT_EQ(q.bench.text_at(1, 1, 3), "old");
  EXPECT_EQ(q.number("pause_code"), 0);
}

// A finished exercise, pinned to the pixel (the PNG beside the golden is for the eye).
TEST(YesnoqGolden, FinishedExerciseToThePixel) {
  // The ten records before "saves time" fill rows 3 to 12, which puts the two items on rows 13 and
  // 14. Their four leading spaces start the text in column 7, clear of the answer field in column
  // 5. The 7 among the keys is refused.
  Question q({"Is each of these a benefit?", "Answer Y or N, &2.", "", "", "", "", "", "", "", "",
              "    saves time", "    made of steel", ">", "All six are benefits.", ">"},
             "yn7Ynyy");
  q.set("subst", vpc::TextList{"", "", "Sam", "", "", "", "", "", "", ""});
  ASSERT_EQ(q.run(), "driver");
  const auto dir = std::filesystem::path(__FILE__).parent_path() / "testdata";
  EXPECT_TRUE(testkit::matches_golden(testkit::graphics_summary(q.screen()) + vpc::dump_screen(q.screen()),
                                      dir / "yesnoq_finished.txt"));
  // The picture is written only when UPDATE_GOLDEN is set and is never compared; the text summary
  // and dump decide the test.
  if (std::getenv("UPDATE_GOLDEN")) vpc::write_png(vpc::render_screen(q.screen()), dir / "yesnoq_finished.png");
}

}  // namespace
