// The lesson-source compiler: records, frames, two-record lines, escapes and
// the errors an author meets, each naming the source line; the demo's built
// files against their sources.
#include "tools/lesson_source.h"

#include <gtest/gtest.h>

#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "tests/testkit.h"

namespace lesson {
namespace {

std::string rec(std::string s) {
  s.resize(40, ' ');
  return s;
}

// How the modules join a two-record line.
std::string joined(const std::string& first, const std::string& second) {
  std::string a = first;
  while (!a.empty() && a.back() == ' ') a.pop_back();
  return a + second;
}

TEST(LessonSource, FramesRecordsAndIndex) {
  const CompiledLesson l = compile_lesson_source(
      "@# a comment\n"
      "\n"
      "@frame one\n"
      "First record\n"
      "\n"
      "@@at sign\n"
      ">\n"
      "\n"
      "\n"
      "@frame two-2\n"
      "only\n",
      "t.src");
  ASSERT_EQ(l.records.size(), 5u);
  EXPECT_EQ(l.records[0], rec("First record"));
  EXPECT_EQ(l.records[1], rec(""));  // a blank line inside a frame is a record
  EXPECT_EQ(l.records[2], rec("@at sign"));
  EXPECT_EQ(l.records[3], rec(">"));
  EXPECT_EQ(l.records[4], rec("only"));  // the blank lines that end frame one are not records
  ASSERT_EQ(l.index.frames.size(), 2u);
  EXPECT_EQ(l.index.frames[0], (FrameEntry{"one", 1, 4, 3}));
  EXPECT_EQ(l.index.frames[1], (FrameEntry{"two-2", 5, 5, 10}));
  EXPECT_EQ(l.line_of(3), 6);
  EXPECT_EQ(l.record_file().size(), 200u);
  // The index reads back as it was written.
  EXPECT_EQ(FrameIndex::parse(l.index.to_text(), "t.idx"), l.index);
}

TEST(LessonSource, EscapesAndCodePage) {
  const CompiledLesson l = compile_lesson_source(
      "@frame f\n{cyan}a{magenta}b{white}c {c229}{c0}{{x} &2 caf\xC3\xA9 \xE2\x96\xBA\n{text}{yellow}{bright}\n",
      "t.src");
  EXPECT_EQ(l.records[0], rec(std::string("\xE5"
                                          "a\xE6"
                                          "b\xE7"
                                          "c \xE5") +
                              '\0' + "{x} &2 caf\x82 \x10"));
  EXPECT_EQ(l.records[1].substr(0, 3), "\xE5\xE6\xE7");
}

TEST(LessonSource, TwoRecordLinesJoinBackAsWritten) {
  const std::vector<std::string> lines = {
      "The cat sat down.",
      "Every product can be described in three ways; Space opens the next window.",
      std::string(80, 'x'),  // no blank at all: cut inside the word
      "   indented text that runs on well past the fortieth column of the line",
      std::string(39, 'a') + " " + std::string(39, 'b'),  // the only blank right at the cut
  };
  for (const auto& text : lines) {
    SCOPED_TRACE(text);
    const CompiledLesson l = compile_lesson_source("@frame f\n@pairs\n" + text + "\n", "t.src");
    ASSERT_EQ(l.records.size(), 2u);
    std::string shown = joined(l.records[0], l.records[1]);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, text);
    // A blank at the cut opens the second record, so the word boundary survives.
    if (text.find(' ', 3) != std::string::npos && text.size() > 40) {
      EXPECT_EQ(l.records[1][0], ' ');
    }
  }
}

TEST(LessonSource, PairsModeKeepsEndMarkersOneRecordAndStopsAtNextFrame) {
  const CompiledLesson l =
      compile_lesson_source("@frame a\n@pairs\nline\n\n>\n@single\nsingle\n@frame b\nx\n", "t.src");
  // line (2), blank pair (2), ">" (1), single (1); frame b starts in single mode.
  ASSERT_EQ(l.records.size(), 7u);
  EXPECT_EQ(l.records[4], rec(">"));
  EXPECT_EQ(l.records[5], rec("single"));
  EXPECT_EQ(l.index.find("b")->first, 7);
}

TEST(LessonSource, ErrorsNameTheLine) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"text before a frame", "hello\n@frame a\nx\n", "t.src:1: text before the first @frame"},
      {"record too long", "@frame a\n" + std::string(41, 'x') + "\n", "t.src:2: the line has 41 characters"},
      {"pair too long", "@frame a\n@pairs\n" + std::string(81, 'x') + "\n", "t.src:3: the line has 81 characters"},
      {"marker too long", "@frame a\n>" + std::string(40, 'x') + "\n", "t.src:2: an end marker line holds one record"},
      {"unknown escape", "@frame a\nok\n{blue}x\n", "t.src:3: unknown escape {blue}"},
      {"open brace", "@frame a\n{cyan\n", "t.src:2: \"{\" without \"}\""},
      {"code out of range", "@frame a\n{c256}\n", "t.src:2: unknown escape {c256}"},
      {"no code page form", "@frame a\n\xE2\x82\xAC\n",
       "t.src:2: the character \"\xE2\x82\xAC\" has no code page 437 form"},
      {"control character", "@frame a\na\tb\n", "t.src:2: control character 9"},
      {"duplicate label", "@frame a\nx\n@frame a\ny\n", "t.src:3: frame \"a\" is defined twice"},
      {"bad label", "@frame a b\nx\n", "t.src:1: @frame needs one label"},
      {"empty frame", "@frame a\n\n@frame b\nx\n", "t.src:1: frame \"a\" has no records"},
      {"unknown directive", "@frame a\n@pair\n", "t.src:2: unknown directive \"@pair\""},
      {"no frames", "@# nothing\n", "t.src: the source has no @frame"},
      {"blank run across the cut", "@frame a\n@pairs\nx" + std::string(60, ' ') + "y\n",
       "t.src:3: the line cannot be split"},
      // The first record would end in the blank, which the join drops.
      {"blank at column 40", "@frame a\n@pairs\n" + std::string(39, 'a') + " " + std::string(40, 'b') + "\n",
       "t.src:3: the line cannot be split"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      compile_lesson_source(c.source, "t.src");
      ADD_FAILURE() << "no error";
    } catch (const LessonError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
}

TEST(LessonSource, TheBuiltFilesOfTheDemoMatchTheirSources) {
  const std::filesystem::path demo = std::filesystem::path(LPC_SOURCE_DIR) / "lessons" / "demo";
  const CompiledLesson lesson = compile_lesson_file(demo / "lesson.src");
  EXPECT_EQ(testkit::slurp(demo / kRecordFile), lesson.record_file()) << "run: lesson build lessons/demo";
  EXPECT_EQ(testkit::slurp(demo / kIndexFile), lesson.index.to_text()) << "run: lesson build lessons/demo";
  EXPECT_EQ(testkit::slurp(demo / kHelpFile), compile_lesson_file(demo / "help.src").record_file());
}

}  // namespace
}  // namespace lesson
