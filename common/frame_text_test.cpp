// Frame text: blocks read from the lesson file in both line forms, the "&"
// substitutions, the reflow and the writing of the line buffer.
#include "common/frame_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/testkit.h"

namespace {

using lesson::LineBuffer;
using lesson::LineForm;
using Lines = std::vector<std::string>;

// Records are 40 characters wide, and the single form keeps trailing spaces, so an expected line
// must be padded the same way to compare equal. A longer text would be cut to 40.
std::string rec(const std::string& s) {
  std::string r = s;
  r.resize(40, ' ');
  return r;
}

// Returns the text of the platform error that f raises. The fixed text for the case where f raises
// none makes a missing error show up as a mismatch in the comparison. An exception of another type
// passes through.
std::string report_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const vpc::PlatformError& e) {
    return e.what();
  }
  return "<no report>";
}

// ---- read_block ----

struct BlockCase {
  std::string name;
  Lines records;  // record 1 first
  long start;
  // A float because the shared block keeps frame_last as one; read_block converts it to a whole
  // number.
  float frame_last;
  LineForm form;
  Lines lines;
  // The expected return value of read_block: the record of the end marker or the first one past
  // the bound, not the last record used.
  long ended_at;
};

TEST(ReadBlock, FormsMarkersAndBounds) {
  // The strict pair case with frame_last 4 starts lines at records 1 and 3; 5 < 4 fails, so 5 is
  // returned. The inclusive form with frame_last 2 still starts a line at record 2, takes record 3
  // with it and stops at 4.
  const std::vector<BlockCase> cases = {
      {"first record an end marker: no lines", {">", "A", ">"}, 1, 9, LineForm::single, {}, 1},
      {"the next block starts after the marker", {">", "A", "B", ">"}, 2, 9, LineForm::single, {rec("A"), rec("B")}, 4},
      {"single: records 10 to 12, 13 read and ignored",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten", "eleven", "twelve", "thirteen"},
       10, 12, LineForm::single, {rec("ten"), rec("eleven"), rec("twelve")}, 13},
      {"single: a marker later in the record is text", {"a > b", "x>", ">"}, 1, 9, LineForm::single,
       {rec("a > b"), rec("x>")}, 3},
      {"single: start past frame_last", {"a", "b"}, 2, 1, LineForm::single, {}, 2},
      {"strict pair at frame_last: no lines", {"a", "b", "c"}, 2, 2, LineForm::pair_strict, {}, 2},
      {"inclusive pair at frame_last: records frame_last and frame_last + 1", {"a", "b", "c", "d"}, 2, 2,
       LineForm::pair_inclusive, {"b" + rec("c")}, 4},
      {"strict pair: second record at most frame_last", {"a", "b", "c", "d", "e"}, 1, 4, LineForm::pair_strict,
       {"a" + rec("b"), "c" + rec("d")}, 5},
      {"pair: the space that joins words is in the second record", {"The cat", " sat down", ">"}, 1, 9,
       LineForm::pair_strict, {"The cat" + rec(" sat down")}, 3},
      {"pair: without it the words run together", {"The cat ", "sat down", ">"}, 1, 9, LineForm::pair_strict,
       {"The cat" + rec("sat down")}, 3},
      {"pair: an all-space first record joins as nothing", {"", "second", ">"}, 1, 9, LineForm::pair_inclusive,
       {rec("second")}, 3},
      {"pair: > in the second record is text", {"A", ">B", "C", "D", ">", "E"}, 1, 9, LineForm::pair_strict,
       {"A" + rec(">B"), "C" + rec("D")}, 5},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::Bench bench(c.records);
    lesson::Module mod(bench.machine);
    // Must come before the read: Module asserts that the record is bound in both read_record and
    // record.
    mod.bind_record();
    mod.block.frame_last = c.frame_last;
    LineBuffer buffer;
    // A line from an earlier block must not survive; the cases that expect no lines would fail if
    // read_block only appended.
    buffer.lines = {"left over"};
    EXPECT_EQ(lesson::read_block(mod, buffer, c.start, c.form), c.ended_at);
    EXPECT_EQ(buffer.lines, c.lines);
    EXPECT_EQ(buffer.line_count(), static_cast<int>(c.lines.size()));
  }
}

TEST(ReadBlock, EightyFiveLinesFitAndTheEightySixthIsReported) {
  Lines records;
  for (int i = 1; i <= 90; ++i) records.push_back("line " + std::to_string(i));
  testkit::Bench bench(records);
  lesson::Module mod(bench.machine);
  mod.bind_record();
  LineBuffer buffer;
  // Records 4 to 88 are 88 - 4 + 1 = 85 lines, exactly the limit, and the block ends at 89.
  mod.block.frame_last = 88;
  EXPECT_EQ(lesson::read_block(mod, buffer, 4, LineForm::single), 89);
  EXPECT_EQ(buffer.line_count(), 85);
  EXPECT_EQ(buffer.line(85), rec("line 88"));
  mod.block.frame_last = 90;
  // The buffer still holds 85 lines from the first call. They do not count here, because
  // read_block clears it first; record 89 is again the 86th line, and add_line refuses it before
  // storing it.
  const std::string report = report_of([&] { lesson::read_block(mod, buffer, 4, LineForm::single); });
  EXPECT_EQ(report, "Subscript out of range: the text block from record 4 has more than 85 lines (line 86 at record 89)");
}

TEST(ReadBlock, FrameLastThatCannotBeRoundedIsOverflow) {
  testkit::Bench bench({"a"});
  lesson::Module mod(bench.machine);
  mod.bind_record();
  mod.block.frame_last = 1e6f;
  LineBuffer buffer;
  const std::string report = report_of([&] { lesson::read_block(mod, buffer, 1, LineForm::single); });
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the wording free.
  EXPECT_EQ(report.rfind("Overflow: frame_last", 0), 0u) << report;
}

// ---- substitution ----

vpc::TextList slots(std::initializer_list<std::pair<int, std::string>> set) {
  // Ten entries, so that the digit after an "&", 0 to 9, is directly the index of its slot.
  vpc::TextList s(10);
  for (const auto& [i, t] : set) s[static_cast<size_t>(i)] = t;
  return s;
}

TEST(Substitution, MarkersAsWritten) {
  struct Case {
    std::string name;
    vpc::TextList subst;
    std::string line;
    std::string expect;
  };
  // The search position is one past the "&" and does not move back after a replacement. With slot
  // 1 = "&2", "a&1" becomes "a&2" and the search goes on at the "2", so the new marker is missed.
  // An empty slot 1 turns "a&1&2" into "a&2" and passes the second marker for the same reason.
  const std::vector<Case> cases = {
      {"one digit per marker, & before a letter stays", slots({{1, "Pat"}}), "Dear &1, &x and &12",
       "Dear Pat, &x and Pat2"},
      {"a slot's marker after its first character is expanded", slots({{1, "x&2"}, {2, "Y"}}), "a&1", "axY"},
      {"a slot's marker at its first character is passed", slots({{1, "&2"}, {2, "Y"}}), "a&1", "a&2"},
      {"empty slot: search goes on past the next marker's &", slots({{1, ""}, {2, "Z"}}), "a&1&2", "a&2"},
      {"empty slot: the marker goes with its digit", slots({{9, ""}}), "x&9y", "xy"},
      {"& as the last character stays", slots({{0, "ZERO"}}), "ab&", "ab&"},
      {"&& then digit", slots({{1, "Pat"}}), "&&1", "&Pat"},
      {"slot 0 and slot 9", slots({{0, "zero"}, {9, "nine"}}), "&0-&9", "zero-nine"},
      {"no marker", slots({{1, "Pat"}}), "plain text", "plain text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lesson::substitute_line(c.line, c.subst), c.expect);
  }
}

TEST(Substitution, SelfNamingSlotsStopAt255Characters) {
  // Each pass brings in a new "&1" one character further on.
  const std::string grown = lesson::substitute_line("a&1", slots({{1, "x&1"}}));
  // Each replacement puts three characters in place of two. From 3 characters, 252 replacements
  // reach 255; the next would make 256 and is held back, which leaves "a", 252 times "x" and the
  // last marker.
  EXPECT_EQ(grown, "a" + std::string(252, 'x') + "&1");

  // The held-back marker does not stop a later one that fits.
  const std::string later = lesson::substitute_line("a&1 &2.", slots({{1, "x&1"}, {2, ""}}));
  EXPECT_EQ(later.size(), 253u);  // held back at 255, then "&2" went
  EXPECT_EQ(later.substr(later.size() - 5), "x&1 .");

  // Two slots that name each other.
  const std::string cycle = lesson::substitute_line("&1", slots({{1, "y&2"}, {2, "z&1"}}));
  // Each slot adds one character and names the other, so only the length bound ends the exchange.
  EXPECT_LE(cycle.size(), 255u);
  EXPECT_EQ(cycle.substr(0, 6), "yzyzyz");

  // A slot longer than the bound on its own stays unreplaced.
  EXPECT_EQ(lesson::substitute_line("ab&3", slots({{3, std::string(300, 'q')}})), "ab&3");
}

TEST(SimpleSubstitution, FirstAmpersandOnly) {
  const vpc::TextList s = slots({{0, "ZERO"}, {1, "one"}, {3, "three"}});
  struct Case {
    std::string line, expect;
  };
  // Unlike substitute_line, a character that is no digit selects slot 0 and is consumed with the
  // "&": "a&x b&1" loses its "x", and "&&1" loses its second "&" but keeps the "1". In "end&"
  // there is nothing after the marker to remove.
  const std::vector<Case> cases = {
      {"a&x b&1", "aZERO b&1"},
      {"&3 and &1", "three and &1"},
      {"end&", "endZERO"},
      {"&&1", "ZERO1"},
      {"none", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(lesson::simple_substitute(c.line, s), c.expect) << c.line;
}

// ---- reflow ----

struct ReflowCase {
  std::string name;
  // The margin is the 1-based column where carried text starts, so m - 1 spaces go before it on a
  // new line; the width is the most characters a line may keep.
  int margin, width;
  Lines in, out;
};

// The result holds no break character, so the only cut points in a test line are the ones the test
// puts there. The alphabet starts again after 26 letters.
std::string letters(size_t n, char from = 'a') {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(from + static_cast<char>(i % 26));
  return s;
}

TEST(Reflow, CutsMergesAndInserts) {
  // 75 characters, the last space at or before 60 at position 57.
  const std::string seventy_five = letters(20) + " " + letters(35) + " " + letters(18, 'A');
  ASSERT_EQ(seventy_five.size(), 75u);
  // Guards the fixture: index 59 is position 60 and index 56 is position 57. The cut keeps the 56
  // characters before the space, and the space itself starts the 19 carried ones.
  ASSERT_EQ(seventy_five.rfind(' ', 59), 56u);
  const std::string sixty_five = letters(65);
  // 0xE6 is 230, above the limit of 228, and 0xE4 is 228 itself. They are separate strings because
  // a hex escape would take in a following "b" as another digit.
  const std::string e6 = "\xE6", e4 = "\xE4";
  // In the margin 4 case the first line is cut at position 18. Its tail joins the next line after
  // three kept spaces, giving "    dddd eeee next line", 23 characters. The loop then visits that
  // line, cuts it at 19 and adds "    line" as the last one. The cascade case works the same way
  // through three lines.
  const std::vector<ReflowCase> cases = {
      {"cut at the last space: 56 + 19", 1, 60, {seventy_five},
       {seventy_five.substr(0, 56), seventy_five.substr(56)}},
      {"no space: 60, then a space and the last 5", 1, 60, {sixty_five},
       {sixty_five.substr(0, 60), " " + sixty_five.substr(60)}},
      {"next line starts with two spaces: a line of its own", 1, 20,
       {"aaaa bbbb cccc dddd eeee", "  New paragraph"}, {"aaaa bbbb cccc dddd", " eeee", "  New paragraph"}},
      {"next line starts with a letter: merged with one space", 1, 20, {"aaaa bbbb cccc dddd eeee", "next"},
       {"aaaa bbbb cccc dddd", " eeee next"}},
      {"next line starts with a space then a letter: no space added", 1, 20,
       {"aaaa bbbb cccc dddd eeee", " next"}, {"aaaa bbbb cccc dddd", " eeee next"}},
      {"margin 4 carries from position 4", 4, 20, {"   aaaa bbbb cccc dddd eeee", "   next line"},
       {"   aaaa bbbb cccc", "    dddd eeee next", "    line"}},
      {"margin 4: position 4 is never a cut point", 4, 10, {"abc defghijklmn"}, {"abc defghi", "    jklmn"}},
      {"a colour code is a break character and starts the carried text", 1, 15,
       {"aaaaaaaaaa" + e6 + "bbbbbbbbbb"}, {"aaaaaaaaaa", e6 + "bbbbbbbbbb"}},
      {"code 228 is not a break character", 1, 12, {"aaaaaaaaaa" + e4 + "bbbb"},
       {"aaaaaaaaaa" + e4 + "b", " bbb"}},
      {"trailing spaces and colour codes go", 1, 60, {"abc  " + e6 + " " + e6, "x "}, {"abc", "x"}},
      {"a line of break characters only stays", 1, 60, {"   " + e6}, {"   " + e6}},
      {"a long line of spaces leaves an empty tail", 1, 10, {std::string(12, ' ')}, {std::string(9, ' '), ""}},
      {"a tail of spaces merges as nothing", 1, 10, {std::string(12, ' '), "next"}, {std::string(9, ' '), " next"}},
      {"a short next line counts its missing characters as breaks", 1, 20, {"aaaa bbbb cccc dddd eeee", ""},
       {"aaaa bbbb cccc dddd", " eeee", ""}},
      {"a one-letter next line is merged", 1, 20, {"aaaa bbbb cccc dddd eeee", "x"},
       {"aaaa bbbb cccc dddd", " eeee x"}},
      {"carried text cascades through the following lines", 1, 10, {"aaaa bbbb cccc", "dddd eeee", "ffff"},
       {"aaaa bbbb", " cccc", " dddd", " eeee ffff"}},
      {"lines that fit are left alone", 1, 10, {"0123456789", "short"}, {"0123456789", "short"}},
  };
  for (const ReflowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = c.in;
    // reflow changes its argument in place, so it gets a copy of the constant case.
    lesson::reflow(lines, c.margin, c.width);
    EXPECT_EQ(lines, c.out);
  }
}

TEST(Reflow, WidthOrMarginBelowOneIsReported) {
  Lines lines = {"some text"};
  // Both arguments are checked before the loop touches a line, so the same lines serve for the
  // second call.
  EXPECT_EQ(report_of([&] { lesson::reflow(lines, 1, 0); }), "Illegal function call: wrap width 0 is below 1");
  EXPECT_EQ(report_of([&] { lesson::reflow(lines, 0, 10); }), "Illegal function call: wrap margin 0 is below 1");
}

TEST(Reflow, GrowingPastEightyFiveLinesIsReportedForTheBlock) {
  Lines records;
  // The two leading spaces make each line look like an indented paragraph. The tail of the line
  // before cannot merge into it and needs a line of its own.
  for (int i = 0; i < 85; ++i) records.push_back("  aaaa bbbb");
  testkit::Bench bench(records);
  lesson::Module mod(bench.machine);
  mod.bind_record();
  mod.block.frame_last = 85;
  LineBuffer buffer;
  lesson::read_block(mod, buffer, 1, LineForm::single);
  ASSERT_EQ(buffer.line_count(), 85);
  // Without its padding a line has 11 characters, over the width of 8, and is cut at position 7.
  // The first line already needs an insertion into a full buffer, so the report comes at once. The
  // record number in it was stored by read_block.
  EXPECT_EQ(report_of([&] { lesson::substitute_and_reflow(buffer, mod.block, 1, 8); }),
            "Subscript out of range: the text block from record 1 grows past 85 lines in the reflow");
}

TEST(SubstituteAndReflow, SubstitutesBeforeItReflows) {
  testkit::Bench bench({"Dear &2, your", " &4 goals", ">"});
  lesson::Module mod(bench.machine);
  mod.bind_record();
  mod.block.frame_last = 10;
  mod.block.slot(2) = "Alexandra";
  mod.block.slot(4) = "quarterly";
  LineBuffer buffer;
  EXPECT_EQ(lesson::read_block(mod, buffer, 1, LineForm::pair_strict), 3);
  // After substitution "Dear Alexandra, your" has 20 characters and the space at position 21 is
  // the cut. Reflowed first, the 22 characters with their markers would be cut before "goals"
  // instead.
  lesson::substitute_and_reflow(buffer, mod.block, 1, 21);
  EXPECT_EQ(buffer.lines, (Lines{"Dear Alexandra, your", " quarterly goals"}));
}

// ---- show_lines ----

TEST(ShowLines, ColoursAndTheCutAtColumn79) {
  for (bool as_is : {false, true}) {
    for (bool mono : {false, true}) {
      SCOPED_TRACE(std::string(as_is ? "as is" : "text colour") + (mono ? ", mono" : ""));
      testkit::Bench bench;
      vpc::Machine& m = bench.machine;
      // The letter in column 80 shows whether the cut line stops at column 79.
      m.screen.move_cursor(3, 80);
      m.screen.put_text("Z");
      // Colours that differ from both text colours, so that show_lines_as_is can be seen to keep
      // them.
      m.screen.set_colours(4, 1);
      m.screen.move_cursor(1, 1, 0);
      lesson::Module mod(m);
      mod.block.mono_flag = mono ? -1.0f : 0.0f;
      LineBuffer buffer;
      buffer.lines = {std::string(80, 'A'), "short"};
      if (as_is) {
        lesson::show_lines_as_is(mod, buffer, 3, 5);
      } else {
        lesson::show_lines(mod, buffer, 3, 5);
      }
      // 77 columns from 4 to 80: one untouched blank, the 75 characters that 80 - 5 allows, and
      // the "Z".
      EXPECT_EQ(bench.text_at(3, 4, 77), " " + std::string(75, 'A') + "Z");
      EXPECT_EQ(bench.text_at(4, 4, 7), " short ");
      // The attribute is background times 16 plus foreground: colours 4 on 1 give 0x14. On
      // background 0 it is the text colour alone, 7 in mono and 3 otherwise.
      const int attr = as_is ? 0x14 : (mono ? 0x07 : 0x03);
      EXPECT_EQ(bench.attr_at(3, 5), attr);
      EXPECT_EQ(bench.attr_at(4, 9), attr);
      // Column 10 is the first after "short"; its old attribute shows that the rest of the row is
      // not filled.
      EXPECT_EQ(bench.attr_at(4, 10), 0x07);
      EXPECT_FALSE(m.screen.cursor().visible);
      EXPECT_EQ(m.screen.cursor().row, 4);
      // The cursor rests just after the last character written, 5 + 5 = 10, with no move to a new
      // line.
      EXPECT_EQ(m.screen.cursor().col, 10);
    }
  }
}

TEST(ShowLines, EmptyBufferWritesNothing) {
  testkit::Bench bench;
  lesson::Module mod(bench.machine);
  const vpc::Page page = bench.machine.screen.page(0);
  // show_lines still sets the colours for an empty buffer, but that alone must leave the page as
  // it was.
  lesson::show_lines(mod, LineBuffer{}, 24, 1);
  EXPECT_EQ(bench.machine.screen.page(0), page);
}

TEST(ShowLines, ALineBelowRow25IsReported) {
  testkit::Bench bench;
  lesson::Module mod(bench.machine);
  LineBuffer buffer;
  buffer.lines = {"a", "b"};
  // The first line fits on row 25; the second would go to 25 + 2 - 1 = 26.
  EXPECT_THROW(lesson::show_lines(mod, buffer, 25, 1), vpc::PlatformError);
}

}  // namespace
