// `lesson check` on the demo lesson and on a table of small broken lessons:
// each breach is found and named with its frame, record and source line.
#include "tools/check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/lesson_plan.h"
#include "tests/testkit.h"
#include "tools/lesson_source.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Runs check_lesson on whole lesson folders and compares its findings with the expected ones. The
// demo is checked in place, while the other tests let a Lesson object write a small folder that
// borrows data files from the demo. Two tables hold the bulk of the cases: a case in the first
// must give exactly one breach, a case in the second exactly one warning and no breach. A case
// therefore has to be right in everything but the point it is about, or an extra breach fails it,
// as an extra warning does in the second table.
const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";

// The demo passes with no breach and no warning: every page shows what it
// means to, so a warning that an edit brings in shows here.
TEST(Check, TheDemoLessonPasses) {
  const CheckReport r = check_lesson(kDemo);
  // Counted apart from the next check so that a failure tells a breach from a mere warning. The
  // demo's built records have to match its source here, since a mismatch is itself a breach.
  EXPECT_EQ(r.breaches(), 0u) << r.text();
  EXPECT_TRUE(r.findings.empty()) << r.text();
}

// A lesson of the demo's data files, a script header and the given frames.
struct Lesson {
  // A member, so that a test can still remove or overwrite files in the folder between the build
  // and the check.
  testkit::TempDir dir;
  // Writes a complete lesson folder: data files first, then the script, then the source, and last
  // the records built from that source. A case supplies only its own frames; the persona frame and
  // the closing page are added behind them. The search for "closing" is a plain text search over
  // the frames, so the word anywhere in them, even in a label, leaves both additions out.
  Lesson(const std::string& frames_toml, const std::string& source, const std::string& header = "") {
    // The record file is not among the copies, because it has to come from this lesson's own
    // source. A change to these demo files reaches every lesson built here.
    for (const char* f : {kMarkerFile, "logo.img", kRoutineFile, kHelpFile}) fs::copy_file(kDemo / f, dir.path() / f);
    // A closing frame that sets up its own screen, unless the case names one.
    const bool closing = frames_toml.find("closing") != std::string::npos;
    dir.write("lesson.toml", (header.empty() ? "status_text = ['Press SPACE']\n" : header) +
                                 "logo = 'logo.img'\n[[learner]]\nfield = 'a'\nmax = 16\n" + frames_toml +
                                 (closing ? "" : "[[frame]]\nmodule = 'persona'\n[[frame]]\nlabel = 'end'\n"
                                                 "module = 'gframe'\nlayout = '2'\nargs = ['3', '3', '', 'WRAP']\n"));
    // The closing page shows the learner's name, which the sign-in asks for.
    dir.write("lesson.src", source + (closing ? "" : "@frame end\nBye, &2.\n>\n>\n>\n>\n"));
    // Has to follow the write of lesson.src, which it reads. Without a matching record file each
    // case would carry an extra breach. A source that does not compile throws here, before any
    // check runs.
    build_lesson_file(dir.path() / "lesson.src", dir.path() / kRecordFile);
  }
};

// Each copy ends in a newline, so n is the number of source lines added. An empty text gives n
// blank lines, which the yesnoq cases use to push their items down the screen.
std::string lines(int n, const std::string& text = "line") {
  std::string s;
  for (int i = 0; i < n; ++i) s += text + "\n";
  return s;
}

// The extra text lands inside this frame's table, so it may hold several keys parted by newlines.
// Since the table stays open until the next [[frame]], a case can also append a key after the
// call.
std::string frame(const std::string& label, const std::string& module, const std::string& extra = "") {
  return "[[frame]]\nlabel = '" + label + "'\nmodule = '" + module + "'\n" + extra + "\n";
}

// A graphics page first, for the frames that draw on one.
const std::string kPage = frame("page", "gframe", "layout = '2'\nargs = ['3', '3']");
// One source line and so one record: a frame that follows this page starts at record 2.
const std::string kPageSrc = "@frame page\nPage\n";

// Builds each case's lesson, checks it, and compares the single breach by message, frame label,
// record and place in the files. Warnings may come along with the breach; they are passed over.
TEST(Check, BrokenLessonsAreReported) {
  struct Case {
    const char* name;
    std::string frames, source;
    // Matched anywhere in the message, so a case can leave out the wording before or after the
    // part that matters.
    std::string expected;  // part of the message of the one breach
    std::string frame;     // its frame label
    // Records count from 1 across the whole lesson. A plain line takes one record, a text line
    // under @pairs takes two, and the ">" that ends a block takes one. In "wframe window 1" the x
    // is records 1-2 and its ">" is 3, so the window starts at 4.
    long record;           // its record, 0 for a script line
    // Cases that leave this out get the default header from Lesson. It stays last so that they can
    // stop after the record.
    std::string header = "";
  };
  // The part of a sheetedit frame after block A: 25 table records, then blocks B to E, each a text
  // line and its end marker. The table cell case puts a line of 23 characters in place of the
  // first "cell", which substr(5) drops together with its newline.
  const std::string sheet_tail = lines(25, "cell") + "@pairs\nB\n>\nC\n>\nD\n>\nE\n>\n";
  // Where a limit is a count, the case usually goes just past it, so a limit that moves by one
  // shows up. Window 1 starts on row 5 and the screen ends on row 25, which leaves 21 lines, and
  // the case has 22. A question from row 20 has rows 20-22, and the case has 4 lines. A gframe
  // text from column c is 40 - c characters wide: 37 from column 3 and 20 from column 20, where
  // the case writes 30.
  const Case cases[] = {
      {"wframe page text", frame("w", "wframe"), "@frame w\n@pairs\n" + lines(26) + ">\n@single\n>\n>\n>\n",
       "the page text has 26 lines; 25 fit on the screen", "w", 1},
      {"wframe window 1", frame("w", "wframe"), "@frame w\n@pairs\nx\n>\n@single\n" + lines(22) + ">\n>\n>\n",
       "window 1 has 22 lines; 21 fit from row 5", "w", 4},
      {"wframe missing end marker", frame("w", "wframe"), "@frame w\n@pairs\nx\n",
       "the page text runs to the end of the frame without a \">\" line", "w", 2},
      {"status text", frame("w", "wframe", "status_index = 1"), "@frame w\n@pairs\nx\n>\n@single\n>\n>\n>\n",
       "status_text(1) has 79 characters; at most 78 fit on row 25", "w", 0,
       "status_text = ['Press SPACE', '" + std::string(79, 's') + "']\n"},
      {"gframe column", frame("g", "gframe", "layout = '1'\nargs = ['3', '40']"), "@frame g\nx\n",
       "text column (frame_arg2) 40 is not within 1-39", "g", 0},
      {"gframe rows after the reflow", frame("g", "gframe", "layout = '1'\nargs = ['3', '3', '', 'WRAP']"),
       "@frame g\n" + lines(22, "x") + "&2 is the name that this long line holds\n",
       "the text has 24 lines after the reflow from row 3; it runs past row 25", "g", 1},
      {"gframe marker in column 1", frame("g", "gframe", "layout = '2'\nargs = ['5', '1']"), "@frame g\n*x\n",
       "the marker image for \"*\" in line 1 at x -2, y 33 (8 x 7) does not lie on the screen", "g", 1},
      {"gframe line cut", frame("g", "gframe", "layout = '2'\nargs = ['3', '20']"),
       "@frame g\n" + std::string(30, 'y') + "\n", "text line 1 has 30 characters; only 20 show", "g", 1},
      {"gframe other layout on the text screen", frame("g", "gframe", "layout = '3'\nargs = ['3', '3']"),
       "@frame g\nx\n", "layout \"3\" draws on the graphics screen that the frame before left", "g", 0},
      {"choiceq answer not offered", frame("q", "choiceq", "layout = '1'\nargs = ['AB', 'C', '3', '5']"),
       "@frame q\n@pairs\nWhich?\n>\n",
       "question 1: the correct answer \"C\" is not among the letters offered (\"AB\")", "q", 0},
      {"choiceq narrow letters shrink", kPage + frame("q", "choiceq", "args = ['ABCD', 'AD', '14', '3']"),
       kPageSrc + "@frame q\nOne?\n>\nTwo?\n>\n",
       "question 2: the correct answer \"D\" is not among the letters offered (\"ABC\")", "q", 0},
      {"choiceq lower case", frame("q", "choiceq", "layout = '1'\nargs = ['ABc', 'A', '3', '5']"),
       "@frame q\n@pairs\nWhich?\n>\n", "frame_arg1 \"ABc\" has lower-case letters", "q", 0},
      {"choiceq text into row 23", frame("q", "choiceq", "layout = '1'\nargs = ['AB', 'A', '20', '5']"),
       "@frame q\n@pairs\n" + lines(4) + ">\n", "question 1 has 4 lines from row 20; its text must end above row 23",
       "q", 1},
      {"choiceq question without text", frame("q", "choiceq", "layout = '1'\nargs = ['AB', 'AB', '3', '5']"),
       "@frame q\n@pairs\nOne?\n>\n", "question 2 has no text: the frame ends first", "q", 3},
      {"choiceq wide on the graphics screen",
       kPage + frame("q", "choiceq", "layout = '1'\nargs = ['AB', 'A', '3', '5']"),
       kPageSrc + "@frame q\n@pairs\nOne?\n>\n", "layout \"1\" writes 80 columns", "q", 0},
      {"sheetedit block A", frame("s", "sheetedit"), "@frame s\n@pairs\n" + lines(4) + ">\n@single\n" + sheet_tail,
       "block A (introduction) has 4 lines; 3 fit on rows 1-3", "s", 1},
      {"sheetedit table cell", frame("s", "sheetedit"),
       "@frame s\n@pairs\nA\n>\n@single\n" + std::string(23, 'c') + "\n" + sheet_tail.substr(5),
       "table record: only the first 22 characters show in the cell", "s", 4},
      {"sheetedit background colour", frame("s", "sheetedit", "sheet_colour_b = 16"),
       "@frame s\n@pairs\nA\n>\n@single\n" + sheet_tail, "sheet_colour_b 16 is not a background colour (0-15)", "s", 0},
      {"tabledemo layout 1", frame("t", "tabledemo", "layout = '1'"), "@frame t\n" + lines(10),
       "layout 1 shows 10 records; 9 fit on rows 17-25", "t", 1},
      {"tabledemo layout 2 after the reflow", frame("t", "tabledemo", "layout = '2'"),
       "@frame t\n@pairs\n" + lines(9) + "&2 " + std::string(58, 'z') + "\n>\nx\n>\n",
       "the first block (after the reflow) has 11 lines; 10 fit on rows 16-25", "t", 1},
      // The programs never start a pair at frame_last: the 21st record stays unread.
      {"tabledemo pair at the frame's last record", frame("t", "tabledemo", "layout = '2'"),
       "@frame t\n@pairs\n" + lines(10) + "@single\nx\n",
       "the first block runs to the end of the frame without a \">\" line", "t", 21},
      {"tabledemo other layout", frame("t", "tabledemo", "layout = '3'"), "@frame t\nx\n", "layout \"3\" draws nothing",
       "t", 0},
      {"yesnoq second block", kPage + frame("y", "yesnoq"), kPageSrc + "@frame y\nQ\n>\n" + lines(5),
       "the second block has 5 lines; 4 fit on rows 22-25", "y", 4},
      {"yesnoq line with learner data", "[[frame]]\nmodule = 'persona'\n" + frame("y", "yesnoq"),
       "@frame y\nDear &2, this line is long enough\n>\n>\n",
       "line 1 has 47 characters with the learner's data; only 37 show", "y", 1},
      {"splitframe short", frame("p", "splitframe"), "@frame p\n" + lines(20, " x"),
       "the two-panel page reads 24 records; the frame has 20", "p", 1},
      {"splitframe right text past column 80", frame("p", "splitframe"),
       "@frame p\n" + lines(18, " x") + ">left\n " + std::string(39, 'r') + "\n" + lines(4, ">"),
       "its 39th character runs past column 80", "p", 20},
      {"closing frame on the previous screen",
       kPage + frame("q", "choiceq", "args = ['ABC', 'A', '14', '3']\nclosing = true"),
       kPageSrc + "@frame q\nOne?\n>\n", "the closing frame draws over the screen the frame before left", "q", 0},
      {"gframe block past the line buffer", frame("g", "gframe", "layout = '2'\nargs = ['1', '3']"),
       "@frame g\n" + lines(86, "x"),
       "the frame fails here: Subscript out of range: the text block from record 1 has more than 85 lines", "g", 1},
      {"yesnoq answer field beside no item", frame("y", "yesnoq"),
       "@frame y\nQ\n" + lines(9, "") + "    one\n    two\n\n    three\n    four\n    five\n\n>\n>\n",
       "the answer field on row 19 stands beside no item", "y", 11},
      {"yesnoq item beside no field", frame("y", "yesnoq"),
       "@frame y\nQ\n" + lines(9, "") + "    one\n    two\n    extra\n    three\n    four\n    five\n    six\n>\n>\n",
       "the item on row 15 has no answer field beside it", "y", 13},
      {"choiceq window cutting the panels", frame("p", "splitframe") + frame("q", "choiceq",
                                                                            "layout = '1'\nargs = ['AB', 'A', '3', '5']"),
       "@frame p\n" + lines(24, " x") + "@frame q\n@pairs\nOne?\n>\n",
       "the question window (from row 3, column 5) clears only its window, which cuts through what frame \"p\" left",
       "q", 0},
      {"reflowed line carried after a line's first characters",
       frame("g", "gframe", "layout = '1'\nargs = ['5', '3', '', 'WRAP']"),
       "@frame g\n   " + std::string(28, 'a') + " bbbbbbbb\nddd more\n", "the reflow puts its end after \"ddd\"",
       "g", 2},
      {"blank line in a reflowed text", frame("g", "gframe", "layout = '1'\nargs = ['5', '3', '', 'WRAP']"),
       "@frame g\nOne\n\nAnother line\n", "the blank line before this one is wider than the text (37 columns)", "g", 3},
  };
  for (const Case& c : cases) {
    // Names the case in each failure below, since all cases share the same lines of test code.
    SCOPED_TRACE(c.name);
    Lesson l(c.frames, c.source, c.header);
    const CheckReport r = check_lesson(l.dir.path());
    // Guards the pointer below: past this point there is exactly one finding that is not a
    // warning. Going on with the next case instead of asserting lets one run show every broken
    // case.
    if (r.breaches() != 1) {
      ADD_FAILURE() << "expected one breach:\n" << r.text();
      continue;
    }
    const Finding* f = nullptr;
    // With one breach certain, the loop's last match is the only match, wherever it stands among
    // the warnings.
    for (const auto& x : r.findings)
      if (!x.warning) f = &x;
    EXPECT_NE(f->message.find(c.expected), std::string::npos) << f->text();
    EXPECT_EQ(f->frame, c.frame);
    EXPECT_EQ(f->record, c.record) << f->text();
    if (c.record > 0) {
      // The source line of the record: in these sources the frame starts on line 1 (or after the page).
      const CompiledLesson compiled = compile_lesson_file(l.dir.path() / "lesson.src");
      // The expected line is worked out from the source by a fresh compile, so cases give only a
      // record number and need no edit when their source gains a directive line.
      EXPECT_EQ(f->line, compiled.line_of(c.record));
      EXPECT_EQ(fs::path(f->file).filename(), "lesson.src");
    } else {
      // Record 0 marks a fault in the script. The exact line is left open, but it must be a real
      // one, as 0 would mean that no line was found.
      EXPECT_EQ(fs::path(f->file).filename(), "lesson.toml");
      EXPECT_GT(f->line, 0);
    }
  }
}

// Like the breach table, but the lesson has to pass: no breach, and one warning with the expected
// text.
TEST(Check, WarningsDoNotFailTheLesson) {
  struct Case {
    const char* name;
    // Compared with the start of the message, not any part of it, because the search below puts
    // "warning: " directly in front.
    std::string frames, source, expected;
  };
  const Case cases[] = {
      {"slot before persona", frame("t", "tabledemo", "layout = '2'"), "@frame t\n@pairs\nHello &2\n>\nx\n>\n",
       "\"&2\" comes before a persona frame fills it"},
      {"slot nobody asks for", "[[frame]]\nmodule = 'persona'\n" + frame("t", "tabledemo", "layout = '2'"),
       "@frame t\n@pairs\nHello &6\n>\nx\n>\n", "\"&6\" shows learner_e, which the sign-in does not ask for"},
      {"option in lower case", frame("g", "gframe", "layout = '1'\nargs = ['5', '3', 'noprompt']"), "@frame g\nx\n",
       "frame_arg3 \"noprompt\" is not recognised: write NOPROMPT in capitals"},
      {"window line under the next window", frame("w", "wframe"),
       "@frame w\n@pairs\nx\n>\n@single\na\nb\nc\nd\ne\nshort, then covered\n>\n>\n>\n",
       "window 1 line 6 is partly covered by window 2"},
      {"marker in a module without substitution", frame("w", "wframe"),
       "@frame w\n@pairs\nDear &2\n>\n@single\n>\n>\n>\n", "\"&2\" is shown as written"},
      {"reflowed lines stepping right", frame("g", "gframe", "layout = '1'\nargs = ['5', '3', '', 'WRAP']"),
       "@frame g\nFirst line\n   and its second\n",
       "the lines of this paragraph start in columns 1, 4 of the text, so they step sideways"},
      {"text box clearing the page's own rule", frame("g", "gframe", "layout = '2'\nargs = ['3', '2']"),
       "@frame g\nText\n", "the text box from column 2 clears the left rule of the page below row 3"},
      {"graphics box cutting the page's rule",
       frame("p", "gframe", "layout = '2'\nargs = ['3', '3']") + frame("g", "gframe", "layout = '3'\nargs = ['7', '1']"),
       "@frame p\nPage\n@frame g\nText\n",
       "layout \"3\" (its text box from row 7, column 1) clears only its window, which cuts through what frame \"p\""},
      {"question window leaving the table above it",
       frame("t", "tabledemo", "layout = '1'") + frame("q", "choiceq", "layout = '1'\nargs = ['AB', 'A', '3', '5']"),
       "@frame t\nText\n@frame q\n@pairs\nOne?\n>\n",
       "the question window (from row 3, column 5) leaves row 1 of the screen frame \"t\" left in view"},
      // Found by fuzzing: layout 1's records had no record numbers, so this read past a vector.
      {"marker in tabledemo's layout 1", frame("t", "tabledemo", "layout = '1'"), "@frame t\nfirst\nDear &3\n",
       "\"&3\" is shown as written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lesson l(c.frames, c.source);
    const CheckReport r = check_lesson(l.dir.path());
    EXPECT_EQ(r.breaches(), 0u) << r.text();
    // Unlike the breach loop this ends the whole test, so the cases after a failing one are not
    // run.
    ASSERT_EQ(r.warnings(), 1u) << r.text();
    EXPECT_NE(r.text().find("warning: " + c.expected), std::string::npos) << r.text();
    // Chosen by the case's name, so the name here and in the table must change together, or this
    // check is silently skipped. Outside @pairs a line is one record, which makes "Dear &3" record
    // 2.
    if (std::string(c.name) == "marker in tabledemo's layout 1") {
      EXPECT_NE(r.text().find("record 2: warning"), std::string::npos) << r.text();
    }
  }
}

TEST(Check, ASignInQuestionThatNoFrameShows) {
  // The word "closing" keeps Lesson from adding its last page, the one that shows &2. That leaves
  // the learner field asked for but never shown.
  Lesson l(frame("w", "wframe", "closing = true"), "@frame w\n@pairs\nx\n>\n@single\n>\n>\n>\n");
  const CheckReport r = check_lesson(l.dir.path());
  EXPECT_EQ(r.breaches(), 0u) << r.text();
  ASSERT_EQ(r.warnings(), 1u) << r.text();
  EXPECT_EQ(fs::path(r.findings[0].file).filename(), "lesson.toml");
  EXPECT_EQ(r.findings[0].line, 3);  // the [[learner]] table
  EXPECT_NE(r.text().find("the sign-in asks for a (\"\"), but no frame shows it (&2"), std::string::npos) << r.text();
}

TEST(Check, FilesTheModulesLoad) {
  Lesson l(frame("g", "gframe", "layout = '1'\nargs = ['5', '3']"), "@frame g\nx\n");
  fs::remove(l.dir.path() / kMarkerFile);
  // Written after the constructor has built the real records. check_lesson reports the mismatch
  // and does not rebuild; rebuilding is the command's step before the check.
  l.dir.write("un3a.dat", "stale");
  const CheckReport r = check_lesson(l.dir.path());
  // One breach for the overwritten records and one for the removed file, each looked for by its
  // text below.
  EXPECT_EQ(r.breaches(), 2u) << r.text();
  EXPECT_NE(r.text().find("un3a.dat: does not match lesson.src (run `lesson build` on the lesson)"), std::string::npos)
      << r.text();
  EXPECT_NE(r.text().find("ZEBI.scr"), std::string::npos) << r.text();
}

// A help source that is not there is named once, with the cause.
TEST(Check, AMissingHelpSourceIsNamedOnce) {
  // The constructor builds only lesson.src, so the help source that is not there does not stop the
  // setup and is left for the check to find.
  Lesson l(frame("g", "gframe", "layout = '1'\nargs = ['5', '3']"), "@frame g\nx\n",
           "status_text = ['Press SPACE']\nhelp_source = 'none.src'\n");
  const std::string text = check_lesson(l.dir.path()).text();
  const size_t at = text.find("none.src: cannot be read: no such file");
  // Has to stop the test: with npos, at + 1 would wrap to 0 and the next search would start from
  // the beginning.
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find("none.src", at + 1), std::string::npos) << "named twice: " << text;
}

}  // namespace
}  // namespace lesson
