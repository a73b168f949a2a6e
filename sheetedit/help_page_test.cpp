// The help page: what help.dat gives on page 2, the lesson file afterwards,
// and the F2 round trip from an entry line.
#include "sheetedit/help_page.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "sheetedit/line_editor.h"
#include "tests/testkit.h"

namespace lesson {
namespace {

using testkit::records;

// Checks what page 2 holds after a help file has been read, that the lesson file is open again as
// file 1, and that F2 during line editing comes back to an unchanged line. A bench joins a
// simulated machine, a Module and a HelpPage; a test writes HELP.DAT or leaves it out, adjusts the
// shared block, runs prepare_help_page and then looks at screen cells, the kept lines and the open
// record file. The last test adds a LineEditor and compares copies of the screen taken at each
// wait for a key.
const std::vector<std::string> kLesson = {"LESSON RECORD ONE", "LESSON RECORD TWO", ">"};
const char* kStatus = "Press SPACE to go on";

// Three records the reader never looks at, then the help text.
std::string help_file(const std::vector<std::string>& from_record_4) {
  // Reading starts at record 4, so three fillers put the caller's first element exactly there.
  std::vector<std::string> all = {"unused 1", "unused 2", "unused 3"};
  all.insert(all.end(), from_record_4.begin(), from_record_4.end());
  return records(all);
}

struct HelpBench {
  explicit HelpBench(const std::string& keys = "") : bench(kLesson, keys), mod(bench.machine), help(mod) {
    mod.bind_record();
    mod.load_clear_window_routine();
    // A bound well past a short help file, so that its marker or its end stops the reading first.
    mod.block.frame_last = 200;
    mod.block.status(3) = kStatus;
    mod.block.status_index = 3;
  }
  void write_help(const std::string& content) { bench.dir.write("HELP.DAT", content); }
  std::string page2(int row, int col, int n) const {
    return bench.machine.screen.row_text(kHelpPage, row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  }
  int attr2(int row, int col) const { return bench.machine.screen.cell(kHelpPage, row, col).attr; }
  // Declaration order is construction order: mod needs bench.machine and help needs mod, so these
  // three must stay in this sequence.
  testkit::Bench bench;
  Module mod;
  HelpPage help;
};

TEST(PrepareHelpPage, BuildsPage2InHelpColoursAndLeavesTheWorksheetAlone) {
  HelpBench hb;
  hb.write_help(help_file({"Write short", " sentences.", "Name the", " reader.", ">", "not help"}));
  vpc::Screen& s = hb.bench.machine.screen;
  s.move_cursor(1, 1);
  s.put_text("worksheet text");
  // Page 0 is copied with text on it, so that a clear or a write going to the wrong page shows as
  // a difference.
  const vpc::Page before = s.page(0);
  hb.mod.block.frame_first = 17;

  hb.help.prepare_help_page();

  EXPECT_EQ(s.page(0), before);
  EXPECT_EQ(s.active_page(), 0);
  EXPECT_EQ(s.visible_page(), 0);
  EXPECT_EQ(hb.page2(4, 4, 23), "Write short sentences. ");
  EXPECT_EQ(hb.page2(5, 4, 16), "Name the reader.");
  // The marker is record 8, the start of the third pair, so row 6 stays blank and record 9 is not
  // shown.
  EXPECT_EQ(hb.page2(6, 1, 80), std::string(80, ' '));
  EXPECT_EQ(hb.page2(25, 59, 21), std::string(kStatus) + " ") << "the status text ends in column 78";
  // 0x4E is background 4 in the high half and foreground 14 in the low half. Blank cells carry it
  // too, because the colours are set before the page is cleared.
  for (int row : {1, 4, 5, 12, 25})
    for (int col : {1, 4, 40, 80}) EXPECT_EQ(hb.attr2(row, col), 0x4E) << row << "," << col;
  EXPECT_EQ(s.foreground(), 14);
  EXPECT_EQ(s.background(), 4);
  // File 1 is the lesson again, under lesson_path + "un3a.dat".
  ASSERT_TRUE(hb.bench.machine.records_open());
  EXPECT_EQ(hb.bench.machine.file1()->dos_name(), "C:un3a.dat");
  hb.mod.read_record(2);
  EXPECT_EQ(hb.mod.record().substr(0, 17), "LESSON RECORD TWO");
  EXPECT_EQ(hb.mod.block.frame_first, 17.0f);
  EXPECT_EQ(hb.mod.block.frame_last, 200.0f);
}

struct HelpCase {
  const char* name;
  std::string content;  // HELP.DAT as written; absent when empty
  float frame_last;
  // The first record of a pair loses its trailing blanks and the second keeps all 40 characters,
  // so "one" with an empty second record is expected as "one" and 40 blanks.
  std::vector<std::string> lines;  // expected lines on the page
};

TEST(PrepareHelpPage, ReadsTheHelpTextUpToItsEndAndNoFurther) {
  std::vector<std::string> many;
  // A line takes two records: 25 lines fill records 4 to 53, four lines more than the page shows.
  for (int i = 1; i <= 25; ++i) many.insert(many.end(), {"help line " + std::to_string(i), ""});
  // More lines than the line buffer holds: the page still shows its first 21.
  std::vector<std::string> too_many = many;
  for (int i = 26; i <= 90; ++i) too_many.insert(too_many.end(), {"help line " + std::to_string(i), ""});
  std::vector<std::string> first21;
  for (int i = 1; i <= 21; ++i) first21.push_back("help line " + std::to_string(i) + std::string(40, ' '));
  // The file ending in "two" has six records, which gives the bound 7. The pair at 6 is still
  // read, its second record lies past the end, and those 40 characters are cut off, so no blanks
  // follow "two".
  const HelpCase cases[] = {
      {"record 4 is the end marker", help_file({">", "text after the marker"}), 200, {}},
      {"a \">\" in the second record is text", help_file({"a", ">b", ">"}), 200, {"a>b" + std::string(38, ' ')}},
      {"the strict bound of frame_last",
       help_file({"one", "", "two", "", "three", "", ">"}),
       8,
       {"one" + std::string(40, ' '), "two" + std::string(40, ' ')}},
      {"a file that ends without its marker stops at its last record",
       help_file({"one", "", "two"}),
       200,
       {"one" + std::string(40, ' '), "two"}},
      {"a file that ends after a whole pair", help_file({"one", " more"}), 200, {"one more" + std::string(35, ' ')}},
      {"a file of three records", records({"a", "b", "c"}), 200, {}},
      {"an empty file", "", 200, {}},
      {"more than 21 lines: the first 21", help_file(many), 200, first21},
      {"more than 85 lines: the first 21", help_file(too_many), 400, first21},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.name);
    HelpBench hb;
    hb.write_help(c.content);
    hb.mod.block.frame_last = c.frame_last;
    hb.help.prepare_help_page();
    EXPECT_EQ(hb.help.help_lines().lines, c.lines);
    for (int row = 4; row <= 24; ++row) {
      const std::string text = hb.page2(row, 4, 76);
      const std::string want =
          static_cast<size_t>(row - 4) < c.lines.size() ? c.lines[static_cast<size_t>(row - 4)] : "";
      EXPECT_EQ(text, (want + std::string(76, ' ')).substr(0, 76)) << "row " << row;
      EXPECT_EQ(text.find('\0'), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(hb.page2(25, 59, 20), kStatus);
    EXPECT_EQ(hb.mod.block.frame_last, c.frame_last) << "the bound is the driver's again";
    EXPECT_EQ(hb.bench.machine.file1()->dos_name(), "C:un3a.dat");
  }
}

TEST(PrepareHelpPage, HelpLinesAreCutAtColumn79) {
  HelpBench hb;
  const std::string first(40, 'a');
  const std::string second(40, 'b');
  hb.write_help(help_file({first, second, ">"}));
  hb.help.prepare_help_page();
  // Columns 4 to 79 are 76 places: after 40 a's there is room for 36 b's, and the last four are
  // not shown.
  EXPECT_EQ(hb.page2(4, 4, 76), first + std::string(36, 'b'));
  EXPECT_EQ(hb.page2(4, 80, 1), " ");
}

TEST(PrepareHelpPage, AMissingHelpFileSaysSoAndTheLessonFileIsOpenedAgain) {
  HelpBench hb;
  hb.help.prepare_help_page();
  const std::string message = "Help is not available: A:help.dat was not found.";
  EXPECT_EQ(hb.page2(4, 4, static_cast<int>(message.size())), message);
  EXPECT_EQ(hb.attr2(4, 4), 0x4E);
  EXPECT_EQ(hb.page2(25, 59, 20), kStatus);
  ASSERT_TRUE(hb.bench.machine.records_open());
  hb.mod.read_record(1);
  EXPECT_EQ(hb.mod.record().substr(0, 17), "LESSON RECORD ONE");
}

TEST(PrepareHelpPage, ALessonFileThatCannotBeOpenedAgainIsTheReportNamingIt) {
  HelpBench hb;
  hb.write_help(help_file({">"}));
  // The lesson file is opened again outside the try block of prepare_help_page, so this failure
  // must reach the caller, unlike one for help.dat.
  hb.mod.block.lesson_path = "C:missing\\";
  try {
    hb.help.prepare_help_page();
    FAIL() << "no report";
  } catch (const vpc::PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("un3a.dat"), std::string::npos) << e.what();
  }
}

TEST(PrepareHelpPage, AnEmptyStatusTextLeavesRow25Blank) {
  HelpBench hb;
  hb.mod.block.status(3) = "";
  hb.write_help(help_file({">"}));
  hb.help.prepare_help_page();
  EXPECT_EQ(hb.page2(25, 1, 80), std::string(80, ' '));
}

// ---- F2 from an entry line ----

TEST(ShowHelpPage, F2ShowsThePageUntilSpaceAndTheLineGoesOnAsItWas) {
  // Insert mode at column 6; while the page is shown every key but Space is
  // swallowed, the keys waiting at F2 included; the Space is not typed.
  HelpBench hb("ab{Left}{Ins}{F2}{ahead} {/ahead}x{F1}{scan 32}{Enter} c{Enter}");
  hb.write_help(help_file({"Help text.", "", ">"}));
  hb.help.prepare_help_page();
  LineEditor editor(hb.mod, hb.help);
  std::vector<vpc::Screen> views;
  hb.bench.front.on_wait = [&](const vpc::Screen& s) { views.push_back(s); };

  const std::string line = editor.edit_field(15, 5, 70, allowed_chars(), 15, 0);

  // Left puts the cursor on "b" in column 6, and the insert mode kept across the help page places
  // "c" before it.
  EXPECT_EQ(line, "acb" + std::string(67, ' '));
  // Waits: a, b, Left, Ins, F2, then x F1 {scan 32} Enter Space on the page, then c, Enter.
  ASSERT_EQ(views.size(), 12u);
  // View 4 is the wait that F2 ends. Views 5 to 9 belong to the five keys pressed on the help
  // page, and view 10 is the first wait back in the editor.
  const vpc::Screen& before = views[4];
  for (size_t i = 5; i <= 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(views[i].visible_page(), kHelpPage);
    EXPECT_EQ(views[i].row_text(kHelpPage, 4).substr(3, 10), "Help text.");
    EXPECT_FALSE(views[i].cursor().visible) << "no entry-line cursor in the help text";
  }
  const vpc::Screen& after = views[10];
  EXPECT_EQ(after.visible_page(), 0);
  EXPECT_EQ(after.active_page(), 0);
  EXPECT_EQ(after.page(0), before.page(0)) << "the entry line is as it was";
  EXPECT_EQ(after.cursor(), before.cursor()) << "place, shape and visibility";
  EXPECT_EQ(after.cursor().col, 6);
  EXPECT_EQ(after.cursor().start, 1) << "still insert mode";
  EXPECT_EQ(hb.mod.block.key_code, 13.0f);
}

}  // namespace
}  // namespace lesson
