// The text dump: what the learner sees (the visible page), exactly.
#include "platform/dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// The newline that ends the dump adds no empty last entry, so the size is the exact number of
// lines.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Dump, ShowsTheVisiblePageWithItsColours) {
  vpc::Screen s;
  // Writes to page 1 and shows it; the later call moves only the writing to page 0.
  s.set_pages(1, 1);
  // 30 is yellow, 14, plus 16 for blinking. The blink bit joins red, 4, in the high digit: 8 + 4 =
  // c.
  s.set_colours(30, 4);  // blinking yellow on red: attribute ce
  s.move_cursor(2, 79, 0, 0, 7);
  // The explicit length 2 keeps the NUL, at which a plain literal would end.
  s.put_text(std::string("\xdb\0", 2));  // a NUL shows as a space
  s.set_pages(0, std::nullopt);          // written but not shown
  s.move_cursor(1, 1);
  s.put_text("hidden");
  const auto d = lines(vpc::dump_screen(s));
  ASSERT_EQ(d.size(), 2u + 1 + 25 + 1 + 25);
  EXPECT_EQ(d[0], "mode text 80 page 1");
  // The cursor follows the writing, even on the page not shown: six letters from column 1 leave it
  // at column 7.
  EXPECT_EQ(d[1], "cursor 1 7 hidden start 0 stop 7");
  EXPECT_EQ(d[2], "text:");
  EXPECT_EQ(d[3], std::string(80, ' '));
  // Text rows start at d[3], so row 2 is d[4].
  EXPECT_EQ(d[4], std::string(78, ' ') + "█ ");
  EXPECT_EQ(d[28], "colours:");
  EXPECT_EQ(d[29], repeat("07", 80));
  EXPECT_EQ(d[30], repeat("07", 78) + "cece");
  EXPECT_EQ(vpc::dump_row(s, 2), std::string(78, ' ') + "█ ");
}

// A character in the last cell leaves the cursor on column 40 with the wrap pending. The screen
// has not scrolled, so the z is still in row 25, d[27].
TEST(Dump, FortyColumnsAndThePendingWrap) {
  vpc::Screen s;
  s.set_text_mode(40);
  s.move_cursor(25, 40);
  s.put_text("z");
  const auto d = lines(vpc::dump_screen(s));
  EXPECT_EQ(d[0], "mode text 40 page 0");
  EXPECT_EQ(d[1], "cursor 25 40 visible start 6 stop 7 pending_wrap");
  EXPECT_EQ(d[27], std::string(39, ' ') + "z");
  EXPECT_EQ(d[29].size(), 80u) << "two hex digits for each of 40 cells";
}

TEST(Dump, GraphicsScreenListsTheCellsOnly) {
  vpc::Screen s;
  s.set_graphics_mode();
  s.set_graphics_colours(19, 1);
  s.move_cursor(1, 39);
  s.put_text("OK");
  const auto d = lines(vpc::dump_screen(s));
  // Mode, cursor, the "text:" heading and 25 rows: 28 lines, with no colours after them.
  ASSERT_EQ(d.size(), 2u + 1 + 25);
  EXPECT_EQ(d[0], "mode graphics 320x200 background 19 palette 1 text_colour 3");
  EXPECT_EQ(d[3], std::string(38, ' ') + "OK");
}

}  // namespace
