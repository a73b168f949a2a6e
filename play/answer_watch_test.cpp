// The answers of the question frames as the driver reports them: the demo's
// yes/no exercise and both layouts of multiple-choice questions, keys the
// frames refuse, a learner who leaves between questions, and frames that play
// exactly as they do unwatched.
#include "driver/answer_watch.h"

#include <gtest/gtest.h>

#include "play/play.h"
#include "platform/dump.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";

std::string demo_keys() { return read_text_file(kDemo / "demo-keys.txt"); }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Played {
  std::vector<Answer> answers;
  HeadlessRun run;
  std::string screen;
  long beeps = 0;
};

Played play(const std::string& keys, bool watched = true) {
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  Played p;
  DriverOptions options;
  if (watched) options.on_answer = [&](const Answer& a) { p.answers.push_back(a); };
  vpc::Machine m;
  p.run = play_headless(plan, vpc::parse_key_script(keys), m, options);
  p.screen = vpc::dump_screen(m.screen);
  p.beeps = m.beeps();
  return p;
}

std::string given_of(const std::vector<Answer>& answers, const std::string& label) {
  std::string s;
  for (const auto& a : answers)
    if (a.label == label) s += a.given;
  return s;
}

TEST(AnswerWatch, TheDemoGivesEveryAnswerWithItsQuestionAndTheExpectedOne) {
  const Played p = play(demo_keys());
  ASSERT_EQ(p.answers.size(), 11u);
  struct Want {
    size_t at;
    const char* label;
    const char* module;
    int number;
    const char* given;
    const char* expected;
    const char* question;
  };
  const Want want[] = {
      {0, "kinds", "yesnoq", 1, "Y", "Y", "Saves an hour every day"},
      {2, "kinds", "yesnoq", 3, "N", "Y", "Lower postage bills"},
      {5, "kinds", "yesnoq", 6, "Y", "Y", "Customers get replies sooner"},
      {6, "quiz-wide", "choiceq", 1, "B", "B",
       "Question 1 of 3 Which of these is an OBJECTIVE? A The case is made of light aluminium. B To simplify the "
       "handling of the daily post. C The staff save an hour a day."},
      {7, "quiz-wide", "choiceq", 2, "A", "C", nullptr},
      {8, "quiz-wide", "choiceq", 3, "A", "A", nullptr},
      {9, "quiz-narrow", "choiceq", 1, "C", "C",
       "Which question does a FEATURE answer? A What is it for? B What does the buyer gain? C What makes that "
       "happen? D Who will buy it?"},
      {10, "quiz-narrow", "choiceq", 2, "A", "A", nullptr},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(w.at);
    const Answer& a = p.answers[w.at];
    EXPECT_EQ(a.label, w.label);
    EXPECT_EQ(a.module, w.module);
    EXPECT_EQ(a.number, w.number);
    EXPECT_EQ(a.given, w.given);
    EXPECT_EQ(a.expected, w.expected);
    if (w.question) {
      EXPECT_EQ(a.question, w.question);
    }
    EXPECT_EQ(p.run.frames.at(static_cast<size_t>(a.frame)), a.frame);
  }
  EXPECT_EQ(given_of(p.answers, "kinds"), "YYNYYY");
  // The narrow questions show their own text, not the wide one's.
  EXPECT_NE(p.answers[9].question, p.answers[8].question);
  EXPECT_FALSE(p.answers[9].question.empty());
}

TEST(AnswerWatch, RefusedKeysAreNoAnswersAndTheFramesPlayAsUnwatched) {
  // yesnoq: a digit, F7 (its scan byte is 65, "A") and lower case; choiceq:
  // F7 again, D (not offered), lower case, and keys other than Space between
  // questions; the narrow run offers one letter fewer the second time (D is
  // refused at the first question only through the layout's letters "ABCD").
  std::string keys = replaced(demo_keys(), "{Space}YYNYYY", "{Space}1{F7}yYnYyY");
  keys = replaced(keys, "{Space}B{Space}A{Space}A", "{Space}{F7}Db{F7}x {Enter}a{Space}A");
  keys = replaced(keys, "{Space}C{Space}A", "{Space}c{Space}D{F7}a");
  const Played watched = play(keys);
  EXPECT_EQ(given_of(watched.answers, "kinds"), "YYNYYY");
  EXPECT_EQ(given_of(watched.answers, "quiz-wide"), "BAA");
  EXPECT_EQ(given_of(watched.answers, "quiz-narrow"), "CA");
  const Played plain = play(keys, false);
  EXPECT_EQ(watched.run.frames, plain.run.frames);
  EXPECT_EQ(watched.run.waits, plain.run.waits);
  EXPECT_EQ(watched.beeps, plain.beeps);
  EXPECT_GT(plain.beeps, 0);
  EXPECT_EQ(watched.screen, plain.screen);
}

TEST(AnswerWatch, LeavingBetweenQuestionsEndsTheAnswers) {
  std::string keys = demo_keys();
  keys = keys.substr(0, keys.find("# Wide questions:")) + "{Space}BQ{Space}";
  const Played p = play(keys);
  EXPECT_EQ(given_of(p.answers, "quiz-wide"), "B");
  EXPECT_EQ(given_of(p.answers, "quiz-narrow"), "");
}

}  // namespace
}  // namespace lesson
