// gframe on the headless bench: the page, the text area, colour codes, markers,
// the options and malformed image blocks.
#include "gframe/gframe.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontends/png/png.h"
#include "frontends/render.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "tests/testkit.h"

namespace {

using vpc::Bytes;

// A 4 x 3 marker: row 0 colours 1 2 3 1, row 1 all 2, row 2 3 0 0 3.
const Bytes kMarker = {8, 0, 3, 0, 0x6D, 0xAA, 0xC3};

// An 8 x 8 logo of colour 1 everywhere.
Bytes solid_logo() {
  Bytes b = {16, 0, 8, 0};
  b.insert(b.end(), 16, 0x55);
  return b;
}

// One row of 320 pixels: it cannot stand at x = 4.
Bytes wide_logo() {
  Bytes b = {0x80, 2, 1, 0};
  b.resize(4 + 80, 0xFF);
  return b;
}

std::string bytes_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct Frame {
  explicit Frame(const std::vector<std::string>& records, const std::string& keys = "") : bench(records, keys) {
    bench.dir.write("ZEBI.SCR", bytes_text(kMarker));
    auto& blk = bench.machine.block;
    blk.set("layout", std::string("2"));
    blk.set("frame_first", 1.0f);
    blk.set("frame_last", static_cast<float>(records.size()));
    blk.set("frame_arg1", std::string("10"));
    blk.set("frame_arg2", std::string("10"));
    blk.set("frame_arg5", std::string("1"));
    blk.set("default_pause", 3.0f);
    blk.set("logo_image", solid_logo());
  }
  void set(const std::string& name, vpc::Value v) { bench.machine.block.set(name, std::move(v)); }
  float number(const std::string& name) const { return std::get<float>(*bench.machine.block.find(name)); }
  std::string text(const std::string& name) const { return std::get<std::string>(*bench.machine.block.find(name)); }
  const vpc::Screen& screen() const { return bench.machine.screen; }
  int px(int x, int y) const { return screen().pixel(x, y); }
  // The pixel values other than 0 in the 8 x 8 cell of row r, column c.
  std::set<int> cell_colours(int r, int c) const {
    std::set<int> s;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (int v = px(8 * (c - 1) + x, 8 * (r - 1) + y)) s.insert(v);
    return s;
  }
  std::string cells(int r, int c, int n) const {
    const auto& row = screen().graphics_cells()[static_cast<size_t>(r - 1)];
    return std::string(row.begin() + c - 1, row.begin() + c - 1 + n);
  }
  std::string run() { return bench.run(lesson::run_gframe); }
  std::string run_error() {
    try {
      run();
    } catch (const vpc::PlatformError& e) {
      return e.what();
    }
    return "<no error>";
  }
  testkit::Bench bench;
};

TEST(GframePage, LayoutOneDrawsTheDoubleRuleThenTheLogoByExclusiveOr) {
  Frame f({"Hello"});
  f.set("layout", std::string("1"));
  EXPECT_EQ(f.run(), "driver");
  EXPECT_EQ(f.screen().mode(), vpc::Mode::graphics);
  EXPECT_EQ(f.screen().graphics_background(), 1);
  EXPECT_EQ(f.screen().graphics_palette(), 1);
  // End points of the four lines, and the pixels just beyond and between them.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{319, 10}, {319, 12}, {10, 199}, {12, 199}, {13, 12}, {12, 13}})
    EXPECT_EQ(f.px(x, y), 3) << x << "," << y;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{319, 11}, {319, 9}, {11, 199}, {9, 199}, {13, 13}, {319, 13}})
    EXPECT_EQ(f.px(x, y), 0) << x << "," << y;
  // The logo covers x 4-11, y 4-11: colour 1, and 3 ^ 1 = 2 where it lies on the outer rule.
  EXPECT_EQ(f.px(4, 4), 1);
  EXPECT_EQ(f.px(11, 11), 1);
  EXPECT_EQ(f.px(10, 10), 2);
  EXPECT_EQ(f.px(11, 10), 2);
  EXPECT_EQ(f.px(10, 11), 2);
  EXPECT_EQ(f.px(12, 12), 3);
  EXPECT_EQ(f.px(3, 4), 0);
  EXPECT_EQ(f.px(4, 3), 0);
  EXPECT_EQ(f.cells(10, 10, 5), "Hello");
}

TEST(GframePage, LayoutTwoDrawsTheRuleWithoutTheLogo) {
  Frame f({"x"});
  f.set("logo_image", Bytes{});  // not needed, so not looked at
  f.run();
  EXPECT_EQ(f.px(4, 4), 0);
  EXPECT_EQ(f.px(10, 10), 3);
  EXPECT_EQ(f.px(11, 11), 0);
  EXPECT_EQ(f.px(12, 12), 3);
}

TEST(GframePage, BackgroundIsFrameArgFiveUnlessEitherDisplayFlagIsSet) {
  struct Case {
    float mono, flag2;
    const char* arg5;
    int background;
  } cases[] = {{0, 0, "1", 1}, {-1, 0, "1", 8}, {0, -1, "1", 8}, {0, 0, "19", 19}, {0, 0, "x", 0}};
  for (const Case& c : cases) {
    Frame f({"x"});
    f.set("mono_flag", c.mono);
    f.set("display_flag2", c.flag2);
    f.set("frame_arg5", std::string(c.arg5));
    f.run();
    EXPECT_EQ(f.screen().graphics_background(), c.background) << c.mono << " " << c.flag2 << " " << c.arg5;
  }
}

// Another layout keeps the page: only the text area is cleared, from 2 pixels
// left of and 1 above the first text cell to the screen's corner.
TEST(GframePage, OtherLayoutClearsOnlyTheTextArea) {
  Frame f({">"});
  f.set("layout", std::string("3"));
  f.bench.machine.screen.set_graphics_mode();
  f.bench.machine.screen.fill_box(0, 0, 319, 199, 2);
  f.run();
  EXPECT_EQ(f.px(69, 100), 2);
  EXPECT_EQ(f.px(70, 100), 0);
  EXPECT_EQ(f.px(100, 70), 2);
  EXPECT_EQ(f.px(100, 71), 0);
  EXPECT_EQ(f.px(319, 199), 0);
  EXPECT_EQ(f.px(0, 0), 2);
  EXPECT_EQ(f.px(319, 70), 2);
}

TEST(GframePage, TextNearTheCornerClearsTheRuleUnderTheTextArea) {
  Frame f({">"});
  f.set("frame_arg1", std::string("2"));  // area from y = 7: both top lines go from x = 14
  f.set("frame_arg2", std::string("3"));
  f.run();
  EXPECT_EQ(f.px(13, 10), 3);
  EXPECT_EQ(f.px(14, 10), 0);
  EXPECT_EQ(f.px(319, 12), 0);
  EXPECT_EQ(f.px(10, 199), 3);  // the left rule lies left of the area
  EXPECT_EQ(f.px(12, 199), 3);
}

TEST(GframePage, OtherLayoutOnTheTextScreenIsAClearError) {
  Frame f({"x"});
  f.set("layout", std::string("3"));
  const std::string e = f.run_error();
  EXPECT_NE(e.find("Illegal function call"), std::string::npos) << e;
  EXPECT_NE(e.find("text mode"), std::string::npos) << e;
}

// Records are padded with spaces; a text column of 40 minus the text's length
// draws the text and nothing after it.
std::string column_for(const std::string& text) { return std::to_string(40 - static_cast<int>(text.size())); }

TEST(GframeText, ColourCodesColourTheFollowingWordUntilTheNextSpace) {
  const std::string text = std::string("a\xE6") + "bc d";
  Frame f({text});
  f.set("frame_arg2", column_for(text));  // 34
  f.bench.machine.poke(78, 1);            // the colour the previous program left
  f.run();
  EXPECT_EQ(f.cells(10, 34, 6), "a bc d");
  EXPECT_EQ(f.cell_colours(10, 34), std::set<int>{1});
  EXPECT_TRUE(f.cell_colours(10, 35).empty());
  EXPECT_EQ(f.cell_colours(10, 36), std::set<int>{2});
  EXPECT_EQ(f.cell_colours(10, 37), std::set<int>{2});
  EXPECT_TRUE(f.cell_colours(10, 38).empty());
  EXPECT_EQ(f.cell_colours(10, 39), std::set<int>{3});
  EXPECT_EQ(f.number("key_code"), 'd');
}

TEST(GframeText, WhatEachCodeDoesToTheTextColour) {
  struct Case {
    std::string text;
    int colour_after;  // the text colour byte when the frame ends: no colour is set at the end
    float key_code;
    std::string drawn;
  } cases[] = {
      {"\xE5z", 1, 'z', " z"}, {"\xE7z", 3, 'z', " z"},    {"\xE8z", 4, 'z', " z"},
      {"z\xFF", 27, 32, "z "}, {"\xE4z", 1, 'z', "\xE4z"},  // 228 is a character, not a colour code
      {"q r", 3, 'r', "q r"},  {"q*", 1, 'q', "q "},        // a marker changes neither the colour nor key_code
  };
  for (const Case& c : cases) {
    Frame f({c.text});
    f.set("frame_arg2", column_for(c.text));
    f.bench.machine.poke(78, 1);
    f.run();
    const int col = 40 - static_cast<int>(c.text.size());
    EXPECT_EQ(f.screen().graphics_text_colour(), c.colour_after) << c.text;
    EXPECT_EQ(f.number("key_code"), c.key_code) << c.text;
    EXPECT_EQ(f.cells(10, col, static_cast<int>(c.drawn.size())), c.drawn) << c.text;
  }
}

TEST(GframeText, PaddingSpacesOfARecordResetTheColour) {
  Frame f({"\xE6z"});
  f.run();
  EXPECT_EQ(f.cell_colours(10, 11), std::set<int>{2});
  EXPECT_EQ(f.screen().graphics_text_colour(), 3);
  EXPECT_EQ(f.number("key_code"), 32);
}

TEST(GframeText, ColoursAboveThreeShowAsTheirLowTwoBits) {
  Frame f(
      {"\xEE"
       "a"});  // 238: colour 10, shown as 2
  f.set("frame_arg2", "38");
  f.run();
  EXPECT_EQ(f.screen().graphics_text_colour(), 10);
  EXPECT_EQ(f.cell_colours(10, 39), std::set<int>{2});
}

TEST(GframeText, ColourIsStoredThroughTheAddressInTheBlock) {
  Frame f({"a b"});
  f.set("text_colour_addr", 79.0f);
  EXPECT_NE(f.run_error().find("address 79"), std::string::npos);
}

TEST(GframeText, MarkerTopLeftIsTwoLeftAndOneBelowTheCellOfTheStar) {
  Frame f({"  *"});
  f.set("frame_arg1", std::string("5"));
  f.set("frame_arg2", std::string("4"));
  f.run();
  const int x0 = 38, y0 = 8 * 5 - 7;
  const int want[3][4] = {{1, 2, 3, 1}, {2, 2, 2, 2}, {3, 0, 0, 3}};
  // Cells 4 to 7 of row 5 hold nothing but the marker.
  for (int y = 32; y < 40; ++y)
    for (int x = 24; x < 56; ++x) {
      const bool inside = x >= x0 && x < x0 + 4 && y >= y0 && y < y0 + 3;
      EXPECT_EQ(f.px(x, y), inside ? want[y - y0][x - x0] : 0) << x << "," << y;
    }
  EXPECT_EQ(f.cells(5, 4, 4), "    ");
}

TEST(GframeText, LinesAreCutToTheWidthLeftOfColumnForty) {
  const std::string rec = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  Frame f({rec});
  f.set("frame_arg2", std::string("5"));
  f.run();
  EXPECT_EQ(f.cells(10, 5, 35), rec.substr(0, 35));
  EXPECT_EQ(f.cells(10, 40, 1), " ");
  EXPECT_EQ(f.px(8 * 39 + 3, 8 * 9 + 3), 0);
}

TEST(GframeText, WrapSubstitutesAndReflowsOnlyWhenExactlyWrap) {
  const std::string rec = "Dear &1, this line is long enough";
  for (const std::string arg4 : {"WRAP", "wrap", ""}) {
    Frame f({rec, "   next"});
    f.set("subst", vpc::TextList{"", "Patricia", "", "", "", "", "", "", "", ""});
    f.set("frame_arg2", std::string("5"));
    f.set("frame_arg4", arg4);
    f.run();
    if (arg4 == "WRAP") {
      // Width 35: "Dear Patricia, this line is long" fits; the rest goes on
      // from position 4 of the next line, before that line's own text.
      EXPECT_EQ(f.cells(10, 5, 35), "Dear Patricia, this line is long   ");
      EXPECT_EQ(f.cells(11, 5, 15), "    enough next");
    } else {
      EXPECT_EQ(f.cells(10, 5, 35), rec + "  ") << arg4;
      EXPECT_EQ(f.cells(11, 5, 7), "   next") << arg4;
    }
  }
}

TEST(GframeText, EmptyBlockDrawsNothingAfterClearingTheArea) {
  Frame f({">", "not this"});
  f.run();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(f.cells(r, 1, 40), std::string(40, ' '));
  for (int y = 71; y < 200; ++y)
    for (int x = 70; x < 320; ++x) ASSERT_EQ(f.px(x, y), 0) << x << "," << y;
}

TEST(GframeText, TextColumnOutsideOneToThirtyNineIsAClearError) {
  for (const char* col : {"0", "40", "-3"}) {
    Frame f({"x"});
    f.set("frame_arg2", std::string(col));
    const std::string e = f.run_error();
    EXPECT_NE(e.find("frame_arg2"), std::string::npos) << e;
  }
}

TEST(GframeReturn, NopromptLeavesNoPauseRequestOnlyWhenExact) {
  struct Case {
    const char* arg3;
    float pause;
    const char* pos;
  } cases[] = {{"NOPROMPT", 0, "0101"}, {"noprompt", 3, "2539"}, {"", 3, "2539"}};
  for (const Case& c : cases) {
    Frame f({"x"});
    f.set("frame_arg3", std::string(c.arg3));
    f.set("prompt_pos", std::string("0101"));
    EXPECT_EQ(f.run(), "driver");
    EXPECT_EQ(f.number("pause_code"), c.pause) << c.arg3;
    EXPECT_EQ(f.text("prompt_pos"), c.pos) << c.arg3;
  }
}

TEST(GframeReturn, PauseRunsOnTheOldScreenAndQuitLeavesIt) {
  Frame f({"x"}, "aQ");
  f.set("pause_code", 3.0f);
  f.set("prompt_text", std::string("Press"));
  f.set("prompt_pos", std::string("2501"));
  f.bench.machine.screen.move_cursor(1, 1);
  f.bench.machine.screen.put_text("old frame");
  std::vector<vpc::Mode> seen;
  f.bench.front.on_wait = [&](const vpc::Screen& s) { seen.push_back(s.mode()); };
  EXPECT_EQ(f.run(), "driver");
  EXPECT_EQ(seen, (std::vector<vpc::Mode>{vpc::Mode::text, vpc::Mode::text}));
  EXPECT_EQ(f.screen().mode(), vpc::Mode::text);
  EXPECT_EQ(f.bench.text_at(1, 1, 9), "old frame");
  EXPECT_EQ(f.number("pause_code"), 0);
  EXPECT_NE(f.number("quit_flag"), 0);
  EXPECT_EQ(f.text("prompt_pos"), "2501");
}

// The frame text is read before the pause: file 1 may even be gone by the
// time the learner answers it.
TEST(GframeReturn, TextIsReadBeforeThePause) {
  Frame f({"Read early"}, " ");
  f.set("pause_code", 1.0f);
  f.set("prompt_pos", std::string("2501"));
  f.bench.front.on_wait = [&](const vpc::Screen&) { f.bench.machine.close_records(); };
  EXPECT_EQ(f.run(), "driver");
  EXPECT_EQ(f.cells(10, 10, 10), "Read early");
}

// Image blocks come from outside: a block that claims more than it holds or
// would not lie on the screen is refused by name, never read past its end.
TEST(GframeImages, MalformedBlocksAreErrorsNamingTheFileOrField) {
  struct Case {
    const char* what;
    Bytes marker;
    Bytes logo;
    std::string text;
    const char* name;
    const char* words;
  } cases[] = {
      {"short marker", {8, 0}, solid_logo(), "a*", "A:ZEBI.scr", "header"},
      {"marker claims more than the file", {8, 0, 4, 0, 0xFF, 0xFF}, solid_logo(), "a*", "A:ZEBI.scr", "holds 6 bytes"},
      {"marker left of the screen", kMarker, solid_logo(), "*", "A:ZEBI.scr", "does not fit"},
      {"logo claims more than it holds", kMarker, {16, 0, 8, 0, 1, 2, 3}, "a", "logo_image", "holds 7 bytes"},
      {"short logo", kMarker, {16}, "a", "logo_image", "header"},
      {"logo too wide", kMarker, wide_logo(), "a", "logo_image", "does not fit"},
  };
  for (Case& c : cases) {
    Frame f({c.text});
    f.bench.dir.write("ZEBI.SCR", bytes_text(c.marker));
    f.set("logo_image", c.logo);
    f.set("layout", std::string("1"));
    f.set("frame_arg2", std::string("1"));
    const std::string e = f.run_error();
    EXPECT_NE(e.find(c.name), std::string::npos) << c.what << ": " << e;
    EXPECT_NE(e.find(c.words), std::string::npos) << c.what << ": " << e;
  }
}

TEST(GframeImages, MarkerOverTheBottomEdgeIsRefused) {
  Frame f({"a*"});
  f.set("frame_arg1", std::string("25"));  // y = 193: three rows reach 195, fine
  EXPECT_EQ(f.run(), "driver");
  Bytes tall = {8, 0, 8, 0};
  tall.insert(tall.end(), 8, 0xFF);
  Frame g({"a*"});
  g.bench.dir.write("ZEBI.SCR", bytes_text(tall));  // eight rows from y = 193 reach 200
  g.set("frame_arg1", std::string("25"));
  EXPECT_NE(g.run_error().find("does not fit"), std::string::npos);
}

TEST(GframeImages, MarkerFileOverOneHundredAndTwoBytesIsRefused) {
  Frame f({"a"});
  f.bench.dir.write("ZEBI.SCR", std::string(103, '\0'));
  const std::string e = f.run_error();
  EXPECT_NE(e.find("ZEBI.scr"), std::string::npos) << e;
  EXPECT_NE(e.find("102"), std::string::npos) << e;
}

// Three frames in a row, pinned to the pixel: layout 1 (rule and logo),
// layout 2 (rule only) with WRAP and markers, then layout 3 drawn on that page.
// The PNGs beside the goldens are written with them, for review by eye.
TEST(GframeGolden, ThreePagesToThePixel) {
  const auto dir = std::filesystem::path(__FILE__).parent_path() / "testdata";
  Frame f({"Writing about {OBJ}", "\xE5Objectives \xE6" "Benefits \xE7" "Features", "* what it is for", ">",
           "&2 reads the page: the words run on", "past the edge and wrap at the margin.", ">",
           "* done"});
  f.set("subst", vpc::TextList{"", "", "Sam", "", "", "", "", "", "", ""});
  struct Step {
    const char* layout;
    long first, last;
    const char* arg1;
    const char* arg4;
    const char* name;
  };
  const Step steps[] = {{"1", 1, 4, "3", "", "gframe_layout1"},
                        {"2", 5, 7, "8", "WRAP", "gframe_layout2"},
                        {"3", 8, 9, "20", "", "gframe_layout3"}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    f.set("layout", std::string(st.layout));
    f.set("frame_first", static_cast<float>(st.first));
    f.set("frame_last", static_cast<float>(st.last));
    f.set("frame_arg1", std::string(st.arg1));
    f.set("frame_arg2", std::string("3"));
    f.set("frame_arg4", std::string(st.arg4));
    f.set("pause_code", 0.0f);
    ASSERT_EQ(f.run(), "driver");
    const std::string summary = testkit::graphics_summary(f.screen()) + vpc::dump_screen(f.screen());
    EXPECT_TRUE(testkit::matches_golden(summary, dir / (std::string(st.name) + ".txt")));
    if (std::getenv("UPDATE_GOLDEN")) vpc::write_png(vpc::render_screen(f.screen()), dir / (std::string(st.name) + ".png"));
  }
}

}  // namespace
