// The lesson script: what a frame carries into the block, the defaults, the
// closing frame, and the errors an author meets, each naming file and line.
#include "driver/lesson_script.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/lesson_error.h"

namespace lesson {
namespace {

// One script exercises most settings together, so that defaults, overrides and the order of frames
// are seen acting on each other.
TEST(LessonScript, FramesDefaultsAndClosing) {
  const LessonScript s = parse_lesson_script(R"(
title = "T"
prompt_text = "►"
status_text = ["one", "two"]
default_pause = 3
sheet_colour_c = 6

[[learner]]
field = "a"
prompt = "Name"
max = 12

[[learner]]
field = "sex"
prompt = "M or F"
choices = "mf"

[[frame]]
module = "persona"

[[frame]]
label = "w1"
module = "gframe"
layout = 1
args = ["3", 8, "NOPROMPT"]
arg5 = "1"
default_pause = 0

[[frame]]
label = "end"
module = "wframe"
closing = true
)",
                                             "s.toml");
  EXPECT_EQ(s.title, "T");
  // The arrow is three bytes in UTF-8 but one in the code page, so it passes the limit of two
  // cells.
  EXPECT_EQ(s.prompt_text, "\x10");  // code page 437
  EXPECT_EQ(s.status_text[1], "two");
  // The script gives two texts; the slots after them exist and stay empty.
  EXPECT_EQ(s.status_text[9], "");
  ASSERT_EQ(s.learner.size(), 2u);
  EXPECT_EQ(s.learner[0].field, "learner_a");
  EXPECT_EQ(s.learner[0].max_length, 12);
  EXPECT_EQ(s.learner[1].field, "learner_sex");
  EXPECT_EQ(s.learner[1].choices, "MF");
  ASSERT_EQ(s.frames.size(), 3u);
  // The first frame has no label, so its name is built from its position and module.
  EXPECT_EQ(s.frames[0].name(0), "#1 persona");
  const ScriptFrame& g = s.frames[1];
  EXPECT_EQ(g.layout, "1");
  // The list fills the first three slots, with the bare 8 turned into a text, and arg5 fills the
  // last. The fourth was never set and stays empty.
  EXPECT_EQ(g.args, (std::array<std::string, 5>{"3", "8", "NOPROMPT", "", "1"}));
  // An explicit 0 must win over the script's default of 3; it does not count as unset.
  EXPECT_EQ(g.params.default_pause, 0.0f);
  EXPECT_EQ(g.params.sheet_colour_c, 6.0f);  // the lesson's default
  EXPECT_EQ(s.frames[2].params.default_pause, 3.0f);
  EXPECT_EQ(s.closing, 2u);
  EXPECT_EQ(g.line, 21);  // the line of its [[frame]]
}

TEST(LessonScript, WithoutAMarkTheLastFrameCloses) {
  const LessonScript s = parse_lesson_script(
      "[[frame]]\nlabel='a'\nmodule='wframe'\n[[frame]]\nlabel='b'\nmodule='splitframe'\n", "s.toml");
  // Neither frame is marked, so the index is that of the last: 2 - 1 = 1.
  EXPECT_EQ(s.closing, 1u);
}

// A frame number may lie anywhere in -32768..32767: both ends of the range
// are taken, one step beyond either is refused.
TEST(LessonScript, NumbersSpanTheSixteenBitRange) {
  for (const char* v : {"-32768", "32767"}) {
    const LessonScript s =
        parse_lesson_script(std::string("default_pause = ") + v + "\n[[frame]]\nmodule = 'persona'\n", "s.toml");
    // An exact comparison is sound here, since a float holds both ends of the range without
    // rounding.
    EXPECT_EQ(s.frames[0].params.default_pause, std::stof(v));
  }
  for (const char* v : {"-32769", "32768"}) {
    EXPECT_THROW(
        parse_lesson_script(std::string("default_pause = ") + v + "\n[[frame]]\nmodule = 'persona'\n", "s.toml"),
        LessonError)
        << v;
  }
}

TEST(LessonScript, ErrorsNameFileAndLine) {
  struct Case {
    const char* name;
    const char* toml;
    const char* expected;
  };
  // Each expected text is only the beginning of the message. A bad value is reported at its own
  // line, while something missing from a table is reported at the line of the table. Where the
  // wording comes from the TOML library, only file and line are expected. In the malformed UTF-8
  // case the bad byte follows the nine characters of "title = '", hence byte 10. The quoted key
  // passes the first scan as a text and must come back in the message as it was written.
  const Case cases[] = {
      {"unknown module", "[[frame]]\nlabel = 'a'\nmodule = 'wfram'\n",
       "s.toml:3: unknown module \"wfram\" (the modules are sheetedit, tabledemo"},
      {"no module", "[[frame]]\nlabel = 'a'\n", "s.toml:1: the frame needs a module"},
      {"frame text needs a label", "[[frame]]\nmodule = 'choiceq'\n", "s.toml:1: a choiceq frame needs the label"},
      {"bad label", "[[frame]]\nlabel = 'a b'\nmodule = 'wframe'\n", "s.toml:2: \"a b\" is not a frame label"},
      {"unknown frame key", "[[frame]]\nlabel = 'a'\nmodule = 'wframe'\nlayuot = '1'\n",
       "s.toml:4: unknown frame setting \"layuot\""},
      {"unknown setting", "titel = 'x'\n[[frame]]\nmodule = 'persona'\n", "s.toml:1: unknown setting \"titel\""},
      {"no frames", "title = 'x'\n", "s.toml: the script lists no [[frame]]"},
      {"bad toml", "[[frame]\n", "s.toml:1: "},
      {"too many args", "[[frame]]\nmodule = 'persona'\nargs = ['1','2','3','4','5','6']\n", "s.toml:3: args must be"},
      {"number out of range", "default_pause = 40000\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: default_pause must lie"},
      {"text not in code page", "title = '\xE2\x82\xAC'\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: title: the character"},
      {"long prompt", "prompt_text = 'abc'\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: prompt_text has room for two cells"},
      {"eleven status texts", "status_text = ['','','','','','','','','','','']\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: status_text holds at most ten"},
      {"three fixed slots", "subst = ['a', 'b', 'c']\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: subst sets slots 0 and 1 only"},
      {"two closing", "[[frame]]\nmodule = 'persona'\nclosing = true\n[[frame]]\nmodule = 'persona2'\nclosing = true\n",
       "s.toml:4: only one frame can be the closing frame"},
      {"frames after closing", "[[frame]]\nmodule = 'persona'\nclosing = true\n[[frame]]\nmodule = 'persona2'\n",
       "s.toml:4: frames after the closing frame could never be shown"},
      {"a file outside the lesson folder", "logo = '../secret.img'\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: logo must be a file name in the lesson folder"},
      {"a drive in a file name", "source = 'C:lesson.src'\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: source must be a file name in the lesson folder"},
      {"learner field", "[[learner]]\nfield = 'g'\n[[frame]]\nmodule = 'persona'\n", "s.toml:2: field must be one of"},
      {"learner twice", "[[learner]]\nfield = 'a'\n[[learner]]\nfield = 'a'\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:3: learner field a is asked twice"},
      // Where the TOML library would run into its "unreachable" code (found by fuzzing).
      {"not ASCII outside a text", "title = 'x'\n\xC3\xA9 = 1\n", "s.toml:2: a character that is not ASCII outside"},
      {"a combining mark alone", "\xCC\xAA", "s.toml:1: a character that is not ASCII outside"},
      {"not ASCII after a line-ending backslash", "title = \"\"\"\\\n\xC2\xA7\"\"\"\n",
       "s.toml:2: a line-ending backslash in a multi-line text is followed by a character that is not ASCII"},
      {"a table name that breaks off in a text", "[88888[logo=\"\xCA\x96", "s.toml:1: "},
      {"malformed UTF-8 in a text", "title = '\xCC'\n", "s.toml:1: the script is not UTF-8 text (byte 10)"},
      {"an unknown key in quotes", "\"\xC3\xA9t\xC3\xA9\" = 1\n[[frame]]\nmodule = 'persona'\n",
       "s.toml:1: unknown setting \"\xC3\xA9t\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parse_lesson_script(c.toml, "s.toml");
      // Records the failure and goes on, so one case that wrongly parses does not hide the ones
      // after it.
      ADD_FAILURE() << "no error";
    } catch (const LessonError& e) {
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
}

// Texts and comments keep every code page 437 character.
TEST(LessonScript, TextsAndCommentsMayHoldAnyCharacter) {
  // The escaped quotes matter: if the scan took \" for the end of the title, the next character
  // would count as outside a text and be refused. The arguments cover both kinds of multi-line
  // text.
  const LessonScript s = parse_lesson_script(
      "# caf\xC3\xA9 \xE2\x96\x91\ntitle = \"Caf\xC3\xA9 \\\"\xC3\xA9\\\"\"  # \xC3\xA9\n"
      "prompt_text = '\xC3\xA9'\n[[frame]]\nmodule = 'persona'\nargs = [\"\"\"\n\xC3\xA9\"\"\", '''\xC3\xA9''']\n",
      "s.toml");
  EXPECT_EQ(s.title, "Caf\x82 \"\x82\"");
  // TOML drops a line break directly after the opening quotes, so only the one character is left.
  EXPECT_EQ(s.frames.at(0).args[0], "\x82");
  EXPECT_EQ(s.frames.at(0).args[1], "\x82");
  // Characters from the ranges the library misjudges, inside texts, come through as written.
  const LessonScript t = parse_lesson_script(
      "title = \"\xC2\xA7 \xC3\xA9\xE2\x94\x82\"  # \xD1\xBA \xE3\x80\x81\n[[frame]]\nmodule = 'persona'\n", "s.toml");
  // The comment on that line holds characters with no code page 437 form. That is no error,
  // because only texts are converted and comments never reach that step.
  EXPECT_EQ(t.title, "\x15 \x82\xB3");
}

TEST(LessonScript, UnknownLabelIsNamedWithItsLine) {
  const LessonScript s = parse_lesson_script(
      "source = 'x.src'\n[[frame]]\nlabel = 'intro'\nmodule = 'wframe'\n[[frame]]\nlabel = 'outro'\nmodule = "
      "'wframe'\n",
      "s.toml");
  FrameIndex index;
  // Only the first of the two labels is in the index, so the check must get past intro and stop at
  // outro.
  index.frames.push_back({"intro", 1, 9, 1});
  try {
    resolve_labels(s, index);
    FAIL() << "no error";
  } catch (const LessonError& e) {
    EXPECT_STREQ(e.what(), "s.toml:5: frame label \"outro\" is not a frame of the lesson source x.src");
  }
  // With the missing label added, the same script passes, which shows that the label alone caused
  // the error.
  index.frames.push_back({"outro", 10, 12, 20});
  EXPECT_NO_THROW(resolve_labels(s, index));
}

TEST(FrameIndexFile, MalformedLinesAreNamed) {
  // The comment line yields no frame, and in the last line the first two numbers may be equal.
  EXPECT_EQ(FrameIndex::parse("# c\na 1 4 3\nb 5 5 9\n", "i").frames.size(), 2u);
  // Each text breaks one thing: too few numbers, a second number below the first, a first number
  // of 0, a word in place of a number, one number too many, and a label given twice.
  for (const char* bad : {"a 1\n", "a 4 1 1\n", "a 0 1 1\n", "a x 2 1\n", "a 1 2 3 4\n", "a 1 2 3\na 3 4 5\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(FrameIndex::parse(bad, "i"), LessonError);
  }
}

}  // namespace
}  // namespace lesson
