// choiceq: both layouts, the prompt, the answer keys and their beeps, the
// feedback, the pause between questions and the request left at the end.
#include "choiceq/choiceq.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/shared_block.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "tests/testkit.h"

namespace {

using lesson::SharedBlock;

const std::string kBetween = "SPACE for the next question, Q to quit";

// Three questions of two-record lines for the wide layout: question 1 has two
// lines, the second one 80 characters long with a ">" opening its second record.
std::vector<std::string> wide_lesson() {
  // clang-format off
  return {
      "Which of these is a benefit", " to the customer?",   // 1-2
      std::string(40, 'W'), ">" + std::string(39, 'w'),      // 3-4
      ">",                                                    // 5
      "Second question", "",                                  // 6-7
      ">",                                                    // 8
      "Third question", "",                                   // 9-10
      ">",                                                    // 11
  };
  // clang-format on
}

// Single-record questions for the narrow layout; question 1 is 40 characters.
std::vector<std::string> narrow_lesson() {
  // clang-format off
  return {
      std::string(39, 'N') + "!",  // 1
      "second line",                // 2
      ">",                          // 3
      "Question two",               // 4
      ">",                          // 5
      "Question three",             // 6
      ">",                          // 7
  };
  // clang-format on
}

struct ChoiceBench : testkit::Bench {
  ChoiceBench(const std::vector<std::string>& lesson, const std::string& keys, const std::string& layout = "1")
      : Bench(lesson, keys), b(machine.block) {
    b.layout = layout;
    b.frame_arg1 = "ABC";
    b.frame_arg2 = "B";
    b.frame_arg3 = "5";
    b.frame_arg4 = "10";
    b.frame_first = 1;
    b.frame_last = 40;
    b.default_pause = 2.4f;  // rounds to 2
    b.pause_add_a = 1;
    b.pause_add_b = 3;
    b.prompt_pos = "2401";
    b.status(2) = kBetween;
    b.status_index = 4;
    b.status(4) = "the wrong status text";
  }
  SharedBlock b;

  // Row 25 at every wait for a key, as the learner saw it.
  std::vector<std::string> row25_at_waits;
  std::string run_watching() {
    front.on_wait = [this](const vpc::Screen&) { row25_at_waits.push_back(text_at(25, 1, 80)); };
    return run(lesson::run_choiceq);
  }
};

// Row 25 with text ending in column `end`.
std::string row25(const std::string& text, int end) {
  std::string r(80, ' ');
  r.replace(static_cast<size_t>(end) - text.size(), text.size(), text);
  return r;
}

TEST(Choiceq, WideLayoutAsksShowsTheAnswerAndJudgesIt) {
  ChoiceBench t(wide_lesson(), "b");
  ASSERT_EQ(t.run_watching(), "driver");

  // The window from row 5, column 10 to row 25, column 80 is cleared to 0;
  // the lines are two records joined, cut before column 80.
  EXPECT_EQ(t.text_at(5, 10, 45), "Which of these is a benefit to the customer? ");
  EXPECT_EQ(t.fg_at(5, 10), 6);
  EXPECT_EQ(t.text_at(6, 10, 70), std::string(40, 'W') + ">" + std::string(29, 'w'));
  EXPECT_EQ(t.attr_at(6, 79), 0x06);
  EXPECT_EQ(t.text_at(6, 80, 1), " ");
  EXPECT_EQ(t.attr_at(6, 80), 0x07) << "column 80 is only cleared, never written";
  EXPECT_EQ(t.text_at(7, 10, 15), std::string(15, ' ')) << "the second question's text is not shown";

  ASSERT_EQ(t.row25_at_waits.size(), 1u);
  EXPECT_EQ(t.row25_at_waits[0], row25("Type A,B or C - ", 77));
  EXPECT_EQ(t.text_at(25, 1, 80), std::string(80, ' ')) << "prompt and echo are blanked";

  EXPECT_EQ(t.text_at(23, 11, 20), "Your response was B.");
  EXPECT_EQ(t.fg_at(23, 11), 6);
  EXPECT_EQ(t.text_at(24, 11, 15), "That's correct!");
  EXPECT_EQ(t.fg_at(24, 11), 6);

  EXPECT_EQ(t.b.key_code, 66.0f);
  EXPECT_FLOAT_EQ(t.b.pause_code, 3.4f);  // default_pause + pause_add_a
  EXPECT_EQ(t.b.prompt_pos, "2579");
  EXPECT_EQ(t.b.frame_arg1, "ABC");
  EXPECT_EQ(t.machine.screen.foreground(), 15);
  EXPECT_EQ(t.machine.screen.background(), 0);
}

TEST(Choiceq, WrongAnswerNamesTheCorrectLetter) {
  ChoiceBench t(wide_lesson(), "C");
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.text_at(23, 11, 20), "Your response was C.");
  EXPECT_EQ(t.text_at(24, 11, 27), "The correct response is B. ");
  EXPECT_EQ(t.machine.beeps(), 0);
}

TEST(Choiceq, PromptListsTheLettersEndingThreeColumnsFromTheEdge) {
  struct Case {
    const char* letters;
    const char* layout;
    std::string prompt;
    int end;
  };
  const Case cases[] = {
      {"AB", "1", "Type A or B - ", 77},
      {"ABC", "1", "Type A,B or C - ", 77},
      {"ABCD", "1", "Type A,B,C or D - ", 77},
      {"ABCD", "2", "Type A,B,C or D - ", 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters + std::string(" layout ") + c.layout);
    ChoiceBench t(c.layout[0] == '1' ? wide_lesson() : narrow_lesson(), "A", c.layout);
    t.b.frame_arg1 = c.letters;
    t.b.frame_arg2 = "A";
    ASSERT_EQ(t.run_watching(), "driver");
    ASSERT_EQ(t.row25_at_waits.size(), 1u);
    EXPECT_EQ(t.row25_at_waits[0], row25(c.prompt, c.end));
    EXPECT_EQ(c.prompt.size(), 2 * std::string(c.letters).size() + 10);
  }
}

TEST(Choiceq, KeysOutsideTheAnswersBeepAndChangeNothing) {
  struct Case {
    const char* what;
    const char* keys;
    long beeps;
    const char* response;
    float key_code;
  };
  const Case cases[] = {
      {"a lower-case answer is judged in upper case", "b", 0, "B", 66},
      {"a digit and a blank beep, each once", "1 B", 2, "B", 66},
      {"a letter that is not offered beeps, folded or not", "dDZa", 3, "A", 65},
      // F7 is 0 and 65; its scan byte is not the letter A.
      {"an extended key beeps once and never answers", "{F7}{F8}{Left}c", 3, "C", 67},
      {"Enter, Escape and Backspace beep", "{Enter}{Esc}{Backspace}B", 3, "B", 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceBench t(wide_lesson(), c.keys);
    ASSERT_EQ(t.run_watching(), "driver");
    EXPECT_EQ(t.machine.beeps(), c.beeps);
    EXPECT_EQ(t.text_at(23, 11, 20), std::string("Your response was ") + c.response + ".");
    EXPECT_EQ(t.b.key_code, c.key_code);
    // Every wait saw the same prompt: a refused key writes nothing.
    for (const std::string& seen : t.row25_at_waits) EXPECT_EQ(seen, row25("Type A,B or C - ", 77));
    EXPECT_EQ(t.front.remaining(), 0u);
  }
}

TEST(Choiceq, KeysWaitingBeforeThePromptAreDiscardedButNotThoseTypedAtIt) {
  // Space ends the pending pause; "A" typed while the question is drawn is
  // dropped. Then "x" is refused, and "y" and "C", typed while the beep
  // sounds, are still read: y beeps, C answers.
  ChoiceBench t(wide_lesson(), " {ahead}A{/ahead}x{ahead}yC{/ahead}");
  t.b.pause_code = 1;
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.machine.beeps(), 2);
  EXPECT_EQ(t.text_at(23, 11, 20), "Your response was C.");
  EXPECT_EQ(t.row25_at_waits.size(), 2u) << "the pending pause and the answer";
}

TEST(Choiceq, PauseBetweenQuestions) {
  struct Case {
    const char* what;
    const char* keys;  // answers and the keys of the pauses
    bool quits;
    size_t pause_waits;  // waits that showed the pause text
  };
  const Case cases[] = {
      {"Space goes on, twice for three questions", "B A A", false, 2},
      {"Q ends the run", "BQ", true, 1},
      {"q ends the run", "Bq", true, 1},
      // PgDn is 0 and 81 ("Q"), Alt+D is 0 and 32 (" "): neither half counts.
      {"other keys are ignored silently", "Bx{Enter}{PgDn}{scan 32}{F1} AQ", true, 7},
      // The Space typed after "x" waits in the keyboard and is discarded.
      {"waiting keys are discarded before every read", "Bx{ahead} {/ahead}Q", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceBench t(wide_lesson(), c.keys);
    t.b.frame_arg2 = "BAC";
    t.machine.screen.set_colours(7, 1);
    ASSERT_EQ(t.run_watching(), "driver");
    EXPECT_EQ(t.machine.beeps(), 0);
    EXPECT_EQ(t.front.remaining(), 0u);

    size_t pause_waits = 0;
    for (const std::string& seen : t.row25_at_waits) pause_waits += seen == row25(kBetween, 79);
    EXPECT_EQ(pause_waits, c.pause_waits) << "the pause text ends in column 79";
    EXPECT_EQ(t.text_at(25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(t.machine.screen.foreground(), 15);
    EXPECT_EQ(t.machine.screen.background(), 1) << "the background is never changed";
    if (c.quits) {
      EXPECT_EQ(t.b.quit_flag, -1.0f);
      EXPECT_EQ(t.b.pause_code, 0.0f);
      EXPECT_EQ(t.b.prompt_pos, "2401");
    } else {
      EXPECT_EQ(t.b.quit_flag, 0.0f);
      EXPECT_FLOAT_EQ(t.b.pause_code, 3.4f);
      EXPECT_EQ(t.text_at(5, 10, 14), "Third question");
      EXPECT_EQ(t.text_at(24, 11, 26), "The correct response is C.");
    }
  }
}

TEST(Choiceq, EachQuestionStartsAfterTheMarkerOfThePreviousOne) {
  ChoiceBench t(wide_lesson(), "A C");
  t.b.frame_arg2 = "BA";
  std::vector<std::string> row5_at_waits;
  t.front.on_wait = [&](const vpc::Screen&) { row5_at_waits.push_back(t.text_at(5, 10, 27)); };
  ASSERT_EQ(t.run(lesson::run_choiceq), "driver");
  ASSERT_EQ(row5_at_waits.size(), 3u);
  EXPECT_EQ(row5_at_waits[2], "Second question            ");
  // The window is cleared for the new question: the old feedback is gone.
  EXPECT_EQ(t.text_at(6, 10, 10), std::string(10, ' '));
  EXPECT_EQ(t.text_at(24, 11, 27), "The correct response is A. ");
}

TEST(Choiceq, NarrowLayoutOffersOneLetterFewerEachQuestion) {
  ChoiceBench t(narrow_lesson(), "E D C", "2");
  t.b.frame_arg1 = "ABCDE";
  t.b.frame_arg2 = "BDA";
  t.b.frame_arg3 = "3";
  t.b.frame_arg4 = "1";
  // What the previous program left right of column 40 must stay.
  for (int r = 1; r <= 25; ++r) {
    t.machine.screen.move_cursor(r, 41);
    t.machine.screen.put_text(std::string(40, '#'));
  }
  ASSERT_EQ(t.run_watching(), "driver");

  ASSERT_EQ(t.row25_at_waits.size(), 5u);
  EXPECT_EQ(t.row25_at_waits[0].substr(0, 40), row25("Type A,B,C,D or E - ", 37).substr(0, 40));
  EXPECT_EQ(t.row25_at_waits[1].substr(0, 40), row25(kBetween, 39).substr(0, 40));
  EXPECT_EQ(t.row25_at_waits[2].substr(0, 40), row25("Type A,B,C or D - ", 37).substr(0, 40));
  EXPECT_EQ(t.row25_at_waits[4].substr(0, 40), row25("Type A,B or C - ", 37).substr(0, 40));
  EXPECT_EQ(t.b.frame_arg1, "AB");

  // Window colour 19 shows as background 3 where nothing is written; the text
  // (11, cut before column 40) keeps the background in force, which is 0.
  EXPECT_EQ(t.bg_at(4, 1), 3);
  EXPECT_EQ(t.bg_at(25, 40), 3);
  EXPECT_EQ(t.bg_at(3, 1), 0);
  EXPECT_EQ(t.text_at(3, 1, 14), "Question three");
  EXPECT_EQ(t.fg_at(3, 1), 11);
  EXPECT_EQ(t.text_at(23, 2, 20), "Your response was C.");
  EXPECT_EQ(t.text_at(24, 2, 26), "The correct response is A.");
  EXPECT_EQ(t.fg_at(24, 2), 11);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.text_at(r, 41, 40), std::string(40, '#')) << "row " << r;

  EXPECT_FLOAT_EQ(t.b.pause_code, 5.4f);  // default_pause + pause_add_b
  EXPECT_EQ(t.b.prompt_pos, "2539");
  EXPECT_EQ(t.b.key_code, 67.0f);
}

TEST(Choiceq, NarrowLineIsCutAtColumn39) {
  ChoiceBench t(narrow_lesson(), "A", "x");
  t.b.frame_arg2 = "A";
  t.b.frame_arg4 = "1";
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.text_at(5, 1, 40), std::string(39, 'N') + " ");
  EXPECT_EQ(t.fg_at(5, 39), 11);
  EXPECT_EQ(t.attr_at(5, 40), 0x37) << "column 40 is only cleared";
  EXPECT_EQ(t.text_at(6, 1, 11), "second line");
  EXPECT_EQ(t.text_at(7, 1, 12), std::string(12, ' ')) << "single-record lines stop at the marker";
}

TEST(Choiceq, QuestionTextStopsAtFrameLast) {
  struct Case {
    const char* what;
    const char* layout;
    std::vector<std::string> lesson;
    std::string shown, hidden;  // at row 5 and row 6 from column 10
  };
  const Case cases[] = {
      // A pair must end by frame_last: the pair from record 3 is past it.
      {"wide: two-record lines, the pair's first record below frame_last",
       "1",
       {"One", "", "Two", "", ">"},
       "One",
       "   "},
      {"narrow: single records up to frame_last", "2", {"One", "Two", "Six", ">"}, "One", "Two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceBench t(c.lesson, "A", c.layout);
    t.b.frame_arg2 = "A";
    t.b.frame_last = c.layout[0] == '1' ? 3 : 2;
    ASSERT_EQ(t.run_watching(), "driver");
    EXPECT_EQ(t.text_at(5, 10, 3), c.shown);
    EXPECT_EQ(t.text_at(6, 10, 3), c.hidden);
    EXPECT_EQ(t.text_at(7, 10, 3), "   ");
  }
}

TEST(Choiceq, MonochromeDisplayKeepsTheWindowColour) {
  // The guard only ever turns window colour 21 into 0, and no layout uses 21.
  struct Case {
    const char* layout;
    float mono, display2;
    int window_bg;
  };
  for (const Case c : {Case{"1", -1, 0, 0}, Case{"2", -1, 0, 3}, Case{"2", 0, -1, 3}, Case{"2", -1, -1, 3}}) {
    SCOPED_TRACE(std::string("layout ") + c.layout + " mono " + std::to_string(c.mono) + " display2 " +
                 std::to_string(c.display2));
    ChoiceBench t(narrow_lesson(), "A", c.layout);
    t.b.frame_arg2 = "A";
    t.b.mono_flag = c.mono;
    t.b.display_flag2 = c.display2;
    t.machine.screen.set_colours(7, 2);
    t.machine.screen.clear_screen();
    ASSERT_EQ(t.run_watching(), "driver");
    EXPECT_EQ(t.bg_at(10, 20), c.window_bg);
  }
}

TEST(Choiceq, EmptyAnswerListAsksNothing) {
  for (const char* layout : {"1", "2"}) {
    SCOPED_TRACE(layout);
    ChoiceBench t(wide_lesson(), "", layout);
    t.b.frame_arg1 = "";
    t.b.frame_arg2 = "";
    t.machine.screen.move_cursor(5, 10);
    t.machine.screen.put_text("OLD FRAME");
    ASSERT_EQ(t.run_watching(), "driver");
    EXPECT_TRUE(t.row25_at_waits.empty());
    EXPECT_EQ(t.text_at(5, 10, 9), "OLD FRAME");
    EXPECT_EQ(t.bg_at(5, 10), 0);
    EXPECT_EQ(t.b.frame_arg1, "");
    EXPECT_EQ(t.machine.screen.foreground(), 15);
    EXPECT_FLOAT_EQ(t.b.pause_code, layout[0] == '1' ? 3.4f : 5.4f);
    EXPECT_EQ(t.b.prompt_pos, layout[0] == '1' ? "2579" : "2539");
  }
}

TEST(Choiceq, QuitAtThePendingPauseDrawsNothing) {
  ChoiceBench t(wide_lesson(), "q");
  t.b.pause_code = 3;
  t.b.prompt_text = "<>";
  t.machine.screen.move_cursor(1, 1);
  t.machine.screen.put_text("OLD FRAME");
  ASSERT_EQ(t.run_watching(), "driver");
  EXPECT_EQ(t.text_at(1, 1, 9), "OLD FRAME");
  EXPECT_EQ(t.text_at(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(t.b.quit_flag, -1.0f);
  EXPECT_EQ(t.b.pause_code, 0.0f);
  EXPECT_EQ(t.b.prompt_pos, "2401");
  EXPECT_EQ(t.machine.screen.foreground(), 7);
}

TEST(Choiceq, AnswerLetterListThatRunsShort) {
  // The narrow layout drops a letter after every question, the last one
  // included. Running short after the last question is harmless (that prompt
  // is never shown); a question with fewer than two letters is a faulty frame.
  ChoiceBench enough(narrow_lesson(), "A A A", "2");
  enough.b.frame_arg1 = "ABCD";
  enough.b.frame_arg2 = "AAA";
  ASSERT_EQ(enough.run_watching(), "driver");
  EXPECT_EQ(enough.b.frame_arg1, "A");

  ChoiceBench short_list(narrow_lesson(), "A A ", "2");
  short_list.b.frame_arg1 = "ABC";
  short_list.b.frame_arg2 = "AAA";
  try {
    short_list.run_watching();
    FAIL() << "a question with one answer letter was asked";
  } catch (const vpc::PlatformError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind(vpc::kIllegalFunctionCall, 0), 0u) << what;
    EXPECT_NE(what.find("frame_arg1 \"A\""), std::string::npos) << what;
  }
}

TEST(Choiceq, QuestionTextStopsAtTheLastRow) {
  // Six lines from row 22: rows 22 to 25 hold lines 1 to 4, and the run goes on.
  ChoiceBench t({"L1", "L2", "L3", "L4", "L5", "L6", ">"}, "A", "2");
  t.b.frame_arg2 = "A";
  t.b.frame_arg3 = "22";
  std::vector<std::string> row22_at_waits;
  t.front.on_wait = [&](const vpc::Screen&) { row22_at_waits.push_back(t.text_at(22, 10, 2)); };
  ASSERT_EQ(t.run(lesson::run_choiceq), "driver");
  ASSERT_EQ(row22_at_waits.size(), 1u);
  EXPECT_EQ(row22_at_waits[0], "L1");
  EXPECT_EQ(t.text_at(24, 11, 15), "That's correct!");
}

TEST(Choiceq, ScreensMatchGoldenDumps) {
  struct Case {
    const char* name;
    const char* layout;
    const char* keys;
  };
  for (const Case c : {Case{"wide", "1", "A B C"}, Case{"narrow", "2", "A B C"}}) {
    SCOPED_TRACE(c.name);
    ChoiceBench t(c.layout[0] == '1' ? wide_lesson() : narrow_lesson(), c.keys, c.layout);
    t.b.frame_arg1 = "ABCDE";
    t.b.frame_arg2 = "BBC";
    ASSERT_EQ(t.run(lesson::run_choiceq), "driver");
    const std::string dump = vpc::dump_screen(t.machine.screen);
    EXPECT_TRUE(testkit::matches_golden(dump, std::filesystem::path(__FILE__).parent_path() / "testdata" /
                                                  (std::string("choiceq_") + c.name + ".dump")));
  }
}

}  // namespace
