// wframe: the page, the three windows over it, the waits between them, the
// bounds of its blocks and the early return after Q.
#include "wframe/wframe.h"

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

const std::string kStatus = "Press SPACE to go on";

// A page of six two-record lines (one of 80 characters) and three windows; the
// first window's sixth line runs into the second window.
std::vector<std::string> sample_lesson() {
  // clang-format off
  return {
      "Page one", " continues",                      // 1-2: row 1
      "", "Second from column 1",                    // 3-4: row 2, first record all spaces
      std::string(40, 'X'), std::string(40, 'Y'),    // 5-6: row 3, 80 characters
      "Row four", "",                                // 7-8
      "Row five", "",                                // 9-10: under window 1 from column 5
      "ABCDEFGHIJ", "",                              // 11-12
      ">",                                           // 13
      "Window one line 1", "Window one line 2", "Window one line 3", "Window one line 4",
      "Window one line 5", "Window one line 6 runs on into window two",  // 14-19
      ">",                                           // 20
      "Window two &1 \xE6 as stored",                // 21
      ">",                                           // 22
      "Window three",                                // 23
      ">",                                           // 24
  };
  // clang-format on
}

struct WframeBench : testkit::Bench {
  explicit WframeBench(const std::vector<std::string>& lesson, const std::string& keys, float frame_last = 40)
      : Bench(lesson, keys), b(machine.block) {
    b.frame_first = 1;
    b.frame_last = frame_last;
    b.default_pause = 1;
    b.status_index = 2.6f;  // rounds to 3
    b.status(3) = kStatus;
    b.slot(1) = "Pat";
  }
  SharedBlock b;
};

struct Window {
  int fill, top, left, bottom, right;
  bool contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};
const Window kWindows[] = {{2, 5, 5, 12, 50}, {1, 10, 15, 17, 60}, {2, 15, 25, 22, 70}};

// The background every cell should have once `shown` windows are open.
int expected_bg(int r, int c, int shown) {
  int bg = 0;
  for (int w = 0; w < shown; ++w) {
    if (kWindows[w].contains(r, c)) bg = kWindows[w].fill;
  }
  return bg;
}

TEST(Wframe, DrawsPageThenThreeOverlappingWindows) {
  WframeBench t(sample_lesson(), "  ");
  ASSERT_EQ(t.run(lesson::run_wframe), "driver");

  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(t.bg_at(r, c), expected_bg(r, c, 3)) << "row " << r << " col " << c;
  }

  // Page text: two-record lines from column 1, an 80-character line fills its row.
  EXPECT_EQ(t.text_at(1, 1, 20), "Page one continues  ");
  EXPECT_EQ(t.text_at(2, 1, 21), "Second from column 1 ");
  EXPECT_EQ(t.text_at(3, 1, 80), std::string(40, 'X') + std::string(40, 'Y'));
  EXPECT_EQ(t.attr_at(3, 80), 0x0F);
  EXPECT_EQ(t.text_at(4, 1, 8), "Row four");
  // Covered page text is gone; what lies outside the windows stays.
  EXPECT_EQ(t.text_at(5, 1, 5), "Row  ");
  EXPECT_EQ(t.text_at(6, 1, 6), "ABCD W");

  // Window texts one column in, 15 on the window colour, written whole.
  EXPECT_EQ(t.text_at(5, 6, 17), "Window one line 1");
  EXPECT_EQ(t.attr_at(5, 6), 0x2F);
  EXPECT_EQ(t.attr_at(5, 45), 0x2F) << "a window line keeps its trailing spaces";
  EXPECT_EQ(t.attr_at(5, 46), 0x27) << "right of the line: blanked by the clear only";
  EXPECT_EQ(t.attr_at(5, 5), 0x27);
  // Window 2 cut window 1's sixth line at its left edge.
  EXPECT_EQ(t.text_at(10, 6, 11), "Window on W");
  EXPECT_EQ(t.text_at(10, 15, 1), " ");
  // No substitution and no colour codes: every byte as stored.
  EXPECT_EQ(t.text_at(10, 16, 25), "Window two &1 \xE6 as stored");
  EXPECT_EQ(t.attr_at(10, 30), 0x1F);
  EXPECT_EQ(t.text_at(15, 26, 12), "Window three");
  EXPECT_EQ(t.attr_at(15, 26), 0x2F);

  // The return: the pause request, 15 on 0, the cursor hidden.
  EXPECT_EQ(t.b.pause_code, 1.0f);
  EXPECT_EQ(t.b.prompt_pos, "2579");
  EXPECT_EQ(t.machine.screen.foreground(), 15);
  EXPECT_EQ(t.machine.screen.background(), 0);
  EXPECT_FALSE(t.machine.screen.cursor().visible);
  EXPECT_EQ(t.text_at(25, 1, 80), std::string(80, ' ')) << "the status text is blanked after each wait";
}

// What the screen showed at one wait for a key.
struct Seen {
  int windows = 0;     // how many windows were open
  std::string status;  // row 25 from column 59 to 80
  int status_attr = 0;
};

std::vector<Seen> watch(testkit::Bench& t) {
  std::vector<Seen> seen;
  t.front.on_wait = [&seen, &t](const vpc::Screen&) {
    Seen s;
    s.windows = t.bg_at(22, 70) == 2 ? 3 : t.bg_at(17, 15) == 1 ? 2 : t.bg_at(5, 5) == 2 ? 1 : 0;
    s.status = t.text_at(25, 59, 22);
    s.status_attr = t.attr_at(25, 59);
    seen.push_back(s);
  };
  EXPECT_EQ(t.run(lesson::run_wframe), "driver");
  return seen;
}

TEST(Wframe, OnlySpaceOpensTheNextWindowAndNoWaitFollowsTheThird) {
  // Q, Enter, arrows, F1 and Esc are ignored; the arrows and F1 come as two
  // characters each, and neither half may end the wait.
  WframeBench t(sample_lesson(), "Q{Enter}{Left}{Up}{F1}q{Esc} {Right}x ");
  const std::vector<Seen> seen = watch(t);
  ASSERT_EQ(seen.size(), 11u) << "every scripted key was waited for, and nothing after the third window";
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].windows, i < 8 ? 1 : 2) << "wait " << i;
    EXPECT_EQ(seen[i].status, kStatus + "  ") << "the status text ends in column 78";
    EXPECT_EQ(seen[i].status_attr, 0x0F);
  }
  EXPECT_EQ(t.bg_at(22, 70), 2);
  EXPECT_EQ(t.front.remaining(), 0u);
}

TEST(Wframe, KeysTypedAheadOfAWaitAreDiscarded) {
  // Spaces typed while the page is drawn (after the pending pause's key) and
  // while window 2 is drawn must not open the next window.
  WframeBench t(sample_lesson(), " {ahead} x {/ahead} {ahead}  {/ahead}Q ");
  t.b.pause_code = 1;
  t.b.prompt_pos = "2579";
  std::vector<Seen> seen = watch(t);
  EXPECT_EQ(t.front.remaining(), 0u);
  ASSERT_EQ(seen.size(), 4u);  // the pending pause, then one Space, then Q and Space
  EXPECT_EQ(seen[0].windows, 0);
  EXPECT_EQ(seen[1].windows, 1);
  EXPECT_EQ(seen[2].windows, 2);
  EXPECT_EQ(seen[3].windows, 2);
  EXPECT_EQ(t.bg_at(22, 70), 2);
}

TEST(Wframe, EmptyBlocksShowNothing) {
  // The page and window 2 begin with an end marker.
  WframeBench t({">", "One", ">", ">", "Three", ">"}, "  ");
  ASSERT_EQ(t.run(lesson::run_wframe), "driver");
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(t.text_at(r, 1, 80), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(t.text_at(5, 6, 3), "One");
  EXPECT_EQ(t.text_at(13, 15, 46), std::string(46, ' '));
  EXPECT_EQ(t.bg_at(13, 15), 1);
  EXPECT_EQ(t.bg_at(13, 60), 1);
  EXPECT_EQ(t.text_at(15, 26, 5), "Three");
}

TEST(Wframe, FrameLastBoundsEveryBlock) {
  struct Spot {
    int row, col;
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lesson;
    float frame_last;
    std::vector<Spot> shown;
    std::vector<std::string> absent;
  };
  std::vector<std::string> long_window = {"P1", "P2", ">"};
  for (int n = 4; n <= 13; ++n) long_window.push_back('L' + std::to_string(n));
  const Case cases[] = {
      {"a page pair may start at frame_last; window 1 starts past it",
       {"AB", "CD", "EF", "GH", "IJ", "KL", "MN"},
       3,
       {{1, 1, "ABCD"}, {2, 1, "EFGH"}, {3, 1, "    "}, {5, 6, "    "}},
       {"IJ", "KL", "MN"}},
      {"a window stops at frame_last; the next blocks start past it",
       long_window,
       10,
       {{5, 6, "L4 "}, {11, 6, "L10"}, {12, 6, "   "}, {10, 16, "   "}, {15, 26, "   "}},
       {"L11", "L12", "L13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WframeBench t(c.lesson, "  ", c.frame_last);
    ASSERT_EQ(t.run(lesson::run_wframe), "driver");
    for (const Spot& s : c.shown) {
      EXPECT_EQ(t.text_at(s.row, s.col, static_cast<int>(s.text.size())), s.text) << "row " << s.row;
    }
    for (int r = 1; r <= 25; ++r) {
      for (const std::string& a : c.absent) EXPECT_EQ(t.row(r).find(a), std::string::npos) << a << " on row " << r;
    }
  }
}

TEST(Wframe, PendingPauseRunsOnTheOldScreenAndQReturnsAtOnce) {
  struct Case {
    const char* keys;
    bool quits;
  };
  for (const Case c : {Case{"xQ", true}, Case{"q", true}, Case{"x   ", false}}) {
    SCOPED_TRACE(c.keys);
    WframeBench t(sample_lesson(), c.keys);
    t.b.pause_code = 3;
    t.b.prompt_text = "<>";
    t.b.prompt_pos = "2401";
    t.machine.screen.move_cursor(1, 1);
    t.machine.screen.put_text("OLD FRAME");
    t.machine.screen.move_cursor(24, 1);
    t.machine.screen.put_text("<>");
    std::vector<std::string> row1_at_waits;
    t.front.on_wait = [&](const vpc::Screen&) { row1_at_waits.push_back(t.text_at(1, 1, 9)); };

    ASSERT_EQ(t.run(lesson::run_wframe), "driver");
    ASSERT_FALSE(row1_at_waits.empty());
    EXPECT_EQ(row1_at_waits[0], "OLD FRAME");
    EXPECT_EQ(t.text_at(24, 1, 2), "  ") << "prompt cells blanked";
    EXPECT_EQ(t.b.quit_flag, c.quits ? -1.0f : 0.0f);
    if (c.quits) {
      EXPECT_EQ(t.text_at(1, 1, 9), "OLD FRAME");
      EXPECT_EQ(t.bg_at(5, 5), 0);
      EXPECT_EQ(t.b.pause_code, 0.0f);
      EXPECT_EQ(t.b.prompt_pos, "2401");
    } else {
      EXPECT_EQ(t.text_at(1, 1, 9), "Page one ");
      EXPECT_EQ(t.b.pause_code, 1.0f);
      EXPECT_EQ(t.b.prompt_pos, "2579");
    }
  }
}

TEST(Wframe, TextThatWouldLeaveTheScreenIsReported) {
  // The lesson keeps within the screen; when it does not, the run ends with a
  // report that names what went off it.
  std::vector<std::string> tall_window = {">", ">", ">"};
  for (int n = 1; n <= 12; ++n) tall_window.push_back("line " + std::to_string(n));  // rows 15 to 26
  tall_window.push_back(">");
  struct Case {
    const char* what;
    std::vector<std::string> lesson;
    int status_index;
    std::string status;
    std::string report;
  };
  const Case cases[] = {
      {"window 3 with 12 lines", tall_window, 3, kStatus, "cursor row 26"},
      {"a status text of 79 characters", sample_lesson(), 3, std::string(79, 's'), "cursor column 0"},
      {"status_index 10", sample_lesson(), 10, kStatus, "status_text(10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WframeBench t(c.lesson, "  ");
    t.b.status_index = static_cast<float>(c.status_index);
    if (c.status_index <= 9) t.b.status(c.status_index) = c.status;
    try {
      t.run(lesson::run_wframe);
      ADD_FAILURE() << "no report";
    } catch (const vpc::PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find(c.report), std::string::npos) << e.what();
    }
  }
}

TEST(Wframe, NeedsTheClearWindowRoutine) {
  WframeBench t(sample_lesson(), "  ");
  std::filesystem::remove(t.dir.path() / "CLRWND2.BIN");
  try {
    t.run(lesson::run_wframe);
    FAIL() << "ran without clrwnd2.bin";
  } catch (const vpc::PlatformError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(vpc::kFileNotFound, 0), 0u) << e.what();
  }
  EXPECT_EQ(t.text_at(1, 1, 8), std::string(8, ' '));
}

TEST(Wframe, DrawsOnPageZeroWhereverOutputWentBefore) {
  // Output left going to the hidden page 2 of the same 80-column screen: the
  // mode does not change, so only the page selection brings it back.
  WframeBench t(sample_lesson(), "  ");
  t.machine.screen.set_pages(2, 0);
  ASSERT_EQ(t.run(lesson::run_wframe), "driver");
  EXPECT_EQ(t.machine.screen.active_page(), 0);
  EXPECT_EQ(t.text_at(1, 1, 18), "Page one continues");
  EXPECT_EQ(t.bg_at(22, 70), 2);
}

TEST(Wframe, ScreenMatchesGoldenDump) {
  WframeBench t(sample_lesson(), "  ");
  ASSERT_EQ(t.run(lesson::run_wframe), "driver");
  const std::string dump = vpc::dump_screen(t.machine.screen);
  EXPECT_TRUE(
      testkit::matches_golden(dump, std::filesystem::path(__FILE__).parent_path() / "testdata" / "wframe_sample.dump"));
}

}  // namespace
