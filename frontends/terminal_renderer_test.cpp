// The terminal renderer's output, played into a small terminal model: what the
// terminal shows must be the picture, and a redraw must write only changes.
#include "frontends/terminal_renderer.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "frontends/ansi.h"
#include "frontends/render.h"
#include "platform/cp437.h"

namespace vpc {
namespace {

// Just enough of a terminal for the renderer's sequences: CUP, CUF, ED 2, SGR
// (truecolor, blink), DECSCUSR, DECTCEM and autowrap.
struct FakeTerminal {
  // The grid is stored row after row and keeps the size given to the constructor, so a test that
  // changes the terminal size feeds a new FakeTerminal.
  int cols, rows;
  std::vector<TermCell> grid;
  int row = 0, col = 0;
  // Set when a character lands in the last column: the cursor stays there, and the next printed
  // character moves to the following row first. Without this delay, filling the bottom right cell
  // would count as a scroll.
  bool wrap_pending = false;
  TermCell pen;
  bool cursor_visible = true;
  int cursor_style = 0;

  // Cells and pen start with the marker background, since TermCell's own default of 0 is black, a
  // real PC colour. A picture cell the renderer forgot to draw then fails the comparison.
  FakeTerminal(int c, int r) : cols(c), rows(r), grid(static_cast<size_t>(c * r), TermCell{' ', 0, kDefaultBg, false}) {
    pen.bg = kDefaultBg;
  }
  static constexpr uint32_t kDefaultBg = 0x123456;  // unlike every PC colour

  TermCell& at(int r, int c) { return grid[static_cast<size_t>(r * cols + c)]; }

  // An empty parameter list means a full reset, as in ESC [ m. Of the colour forms just 38;2;r;g;b
  // and 48;2;r;g;b are understood, so output of the 16 and 256 colour depths cannot be played here
  // and is checked as text instead.
  void sgr(const std::vector<int>& p) {
    if (p.empty()) pen = TermCell{' ', 0, kDefaultBg, false};
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] == 0)
        pen = TermCell{' ', 0, kDefaultBg, false};
      else if (p[i] == 5)
        pen.blink = true;
      else if (p[i] == 25)
        pen.blink = false;
      else if ((p[i] == 38 || p[i] == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        // The components are packed as 0xRRGGBB: 170, 85, 0 becomes 0xAA5500, the form TermCell
        // and kPalette16 use.
        const uint32_t rgb = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
        (p[i] == 38 ? pen.fg : pen.bg) = rgb;
        // Steps over the 2 and the three components; the loop's own increment passes the 38 or 48.
        // Otherwise a component of 0 would be read as a reset and one of 5 as blink.
        i += 4;
      } else {
        ADD_FAILURE() << "unexpected SGR parameter " << p[i];
      }
    }
  }

  // The ASSERT macros leave just the function they stand in, so after a failure here the calling
  // test runs on unless it asks HasFatalFailure.
  void feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        i += 2;
        // Parameter and intermediate bytes lie below 0x40 and the final byte in 0x40 to 0x7e. ESC
        // [ ? 2 5 h gives params "?25" and the final byte h.
        std::string params;
        while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e)) params += bytes[i++];
        ASSERT_LT(i, bytes.size()) << "unfinished sequence";
        control(params, bytes[i++]);
        continue;
      }
      // Line feed and carriage return fail here too: the renderer has to reach another row by CUP
      // or by autowrap.
      ASSERT_GE(b, 0x20) << "control byte in the output";
      char32_t cp = b;
      // The lead byte tells how many continuation bytes follow, each adding six bits. E2 94 8C:
      // extra is 2, cp starts as 2, becomes 0x94, then 0x250C.
      int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      if (extra) cp = b & (0x3F >> extra);
      for (int k = 0; k < extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[++i]) & 0x3F);
      ++i;
      // The delayed wrap happens before the character is stored, so the row check fails just when
      // something is printed after the bottom right cell.
      if (wrap_pending) {
        col = 0;
        ++row;
        wrap_pending = false;
        ASSERT_LT(row, rows) << "the output would scroll the terminal";
      }
      TermCell c = pen;
      c.ch = cp;
      at(row, col) = c;
      if (col == cols - 1)
        wrap_pending = true;
      else
        ++col;
    }
  }

  void control(const std::string& params, char final_byte) {
    std::vector<int> p;
    bool priv = !params.empty() && params[0] == '?';
    bool space = !params.empty() && params.back() == ' ';
    // Drops the leading ? and the trailing space, so "?25" gives "25" and "1 " gives "1".
    std::string digits = params.substr(priv ? 1 : 0, params.size() - (priv ? 1 : 0) - (space ? 1 : 0));
    size_t s = 0;
    // For "2;5" the first pass takes 2 and sets s to 2; the second finds no semicolon, takes 5 and
    // sets s to 4, past the size of 3, which ends the loop. Empty digits leave p empty, and the
    // cases below use their defaults.
    while (!digits.empty() && s <= digits.size()) {
      size_t e = digits.find(';', s);
      if (e == std::string::npos) e = digits.size();
      p.push_back(std::stoi(digits.substr(s, e - s)));
      s = e + 1;
    }
    // A colour change between the last column of one row and the first of the next must keep the
    // pending wrap. In this model any other sequence cancels it.
    wrap_pending = wrap_pending && final_byte == 'm';
    switch (final_byte) {
      case 'H':
        // CUP counts from 1 and a missing parameter means 1; row and col count from 0.
        row = (p.size() > 0 ? p[0] : 1) - 1;
        col = (p.size() > 1 ? p[1] : 1) - 1;
        ASSERT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << "CUP off the terminal";
        break;
      case 'C':
        // CUF stops at the right edge and does not go on to the next row.
        col = std::min(cols - 1, col + (p.empty() ? 1 : p[0]));
        break;
      case 'J':
        ASSERT_EQ(p, std::vector<int>{2});
        // Erasing fills with the pen's current background and leaves the cursor where it is, so a
        // colour set before the clear is what the area around the picture shows.
        for (TermCell& c : grid) c = TermCell{' ', 0, pen.bg, false};
        break;
      case 'm':
        sgr(p);
        break;
      case 'q':
        ASSERT_TRUE(space);
        cursor_style = p.empty() ? 0 : p[0];
        break;
      case 'h':
      case 'l':
        ASSERT_TRUE(priv);
        // Other private modes are accepted without effect.
        if (p == std::vector<int>{25}) cursor_visible = final_byte == 'h';
        break;
      default:
        FAIL() << "unexpected sequence final " << final_byte;
    }
  }

  // The terminal rows [r0, r0 + n) as text; spaces compare only by background.
  std::string text(int r, int c0 = 0, int n = -1) {
    std::string out;
    if (n < 0) n = cols - c0;
    for (int c = c0; c < c0 + n; ++c) cp437::append_utf8(out, at(r, c).ch);
    return out;
  }
};

// The terminal must show rows [top, top + view) of the picture at the origin.
void expect_shows(FakeTerminal& t, const Screen& s, int top, int ox = 0, int oy = 0) {
  // The expected cells come from compose_picture itself, so this checks how the picture reaches
  // the terminal, not whether it is composed correctly; the graphics and 40-column tests check
  // that against fixed values.
  const std::vector<TermCell> pic = compose_picture(s);
  const int view = std::min(kRows, t.rows);
  for (int r = 0; r < view; ++r)
    for (int c = 0; c < kViewCols; ++c) {
      TermCell got = t.at(oy + r, ox + c);
      // top counts from 1: with top 2, terminal row 0 is compared from index 80, the first cell of
      // screen row 2.
      const TermCell& want = pic[static_cast<size_t>((top - 1 + r) * kViewCols + c)];
      // A blank shows neither foreground nor blink, so the renderer may print it with whatever the
      // pen holds. The picture's blanks carry 0 and false.
      if (got.ch == ' ') got.fg = 0, got.blink = false;
      ASSERT_EQ(got, want) << "terminal row " << r << " column " << c;
    }
}

Screen sample_screen() {
  Screen s;
  s.set_colours(14, 1);
  s.clear_screen();
  s.move_cursor(1, 1);
  s.put_text("Objectives");
  s.set_colours(20, 4);  // blinking red on red
  s.move_cursor(3, 70);
  s.put_text("\xC9\xCD\xCD\xBB blink");
  s.set_colours(15, 0);
  s.move_cursor(25, 2);
  s.put_text("Press the space bar to continue");
  // Writing moves the cursor, so it is placed last, on row 12, which both views of a 24-row
  // terminal contain.
  s.move_cursor(12, 40);
  return s;
}

// What the terminal is given back on every way out, written in one piece.
TEST(TerminalRenderer, TheResetSequenceIsTheNamedSequencesJoined) {
  EXPECT_STREQ(TerminalRenderer::reset_sequence(), "\x1b[0m\x1b[0 q\x1b[?25h");
  constexpr auto leave = ansi::join(ansi::kResetAttributes, ansi::kAlternateScreenOff);
  // Four bytes for the attribute reset, eight for leaving the alternate screen and one for the
  // closing zero.
  static_assert(leave.size() == 4 + 8 + 1);
  EXPECT_STREQ(leave.data(), "\x1b[0m\x1b[?1049l");
}

TEST(TerminalRenderer, DrawsThePictureAndThenOnlyWhatChanged) {
  Screen s = sample_screen();
  TerminalRenderer r(ColourDepth::truecolor);
  FakeTerminal t(80, 25);
  const std::string full = r.render(s, 80, 25);
  t.feed(full);
  expect_shows(t, s, 1);
  EXPECT_EQ(t.text(0, 0, 10), "Objectives");
  // The text starts in column 70 with four frame characters and a space, so index 75 is the l of
  // "blink".
  EXPECT_TRUE(t.at(2, 75).blink);
  EXPECT_EQ(t.at(0, 0).fg, kPalette16[14]);
  EXPECT_EQ(t.at(0, 0).bg, kPalette16[1]);

  EXPECT_EQ(r.render(s, 80, 25), "") << "nothing changed, nothing written";

  s.set_colours(15, 1);
  s.move_cursor(10, 30);
  s.put_text("X");
  const std::string one = r.render(s, 80, 25);
  t.feed(one);
  expect_shows(t, s, 1);
  // Room for cursor moves, one colour change and the letter, but not for a row of 80 cells.
  EXPECT_LT(one.size(), 50u) << "one changed cell: " << one;
  EXPECT_EQ(one.find("\x1b[2J"), std::string::npos);
  // The cursor is left where the PC shows it.
  EXPECT_EQ(t.row, 9);
  // The X went to column 30, which moved the cursor on to column 31, index 30.
  EXPECT_EQ(t.col, 30);
  // The picture has 80 x 25 = 2000 cells of at least one byte each, plus the sequences.
  EXPECT_GT(full.size(), 2000u);
}

TEST(TerminalRenderer, ManyChangesPlayBackToThePicture) {
  Screen s = sample_screen();
  TerminalRenderer r(ColourDepth::truecolor);
  FakeTerminal t(80, 25);
  t.feed(r.render(s, 80, 25));
  // Scattered edits in several colours, the last column included.
  for (int i = 0; i < 40; ++i) {
    // Foregrounds run through 0 to 31, where 16 and up blink, and backgrounds through 0 to 7.
    s.set_colours(i % 32, (i * 3) % 8);
    // For i = 6 this is row 1 + 42 % 25 = 18 and column 1 + 78 % 79 = 79, with a single letter,
    // right beside the last column.
    s.move_cursor(1 + (i * 7) % 25, 1 + (i * 13) % 79);
    s.put_text(std::string(1 + i % 3, static_cast<char>('a' + i % 26)));
    // A character in column 80 leaves the terminal with a wrap pending, which the renderer must
    // allow for when it places the next cell.
    s.move_cursor(1 + i % 24, 80);
    s.put_text("\xB1");
    t.feed(r.render(s, 80, 25));
    expect_shows(t, s, 1);
    // expect_shows leaves just itself on a mismatch; stopping here reports the first wrong step
    // instead of all that follow from it.
    if (HasFatalFailure()) return;
  }
  s.clear_screen();
  t.feed(r.render(s, 80, 25));
  expect_shows(t, s, 1);
}

TEST(TerminalRenderer, TwentyFourRowsShowWhatTheLearnerActsOn) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> set_up;
    int top;
  };
  // The closure copies row, col and text, because it runs after this call has returned. It hides
  // the cursor, so that the text on row 25 alone decides the view.
  auto text_at = [](int row, int col, const char* text) {
    return [=](Screen& s) {
      s.move_cursor(row, col, 0);
      s.put_text(text);
    };
  };
  const Case cases[] = {
      {"a page, row 25 blank", [](Screen&) {}, 1},
      {"a status line waits on row 25", text_at(25, 48, "Press SPACE to continue"), 2},
      {"the prompt alone, cursor hidden", text_at(25, 79, "\x10"), 2},
      {"a line edited on row 1 under a status line",
       [&](Screen& s) {
         // The status line alone would give 2; the visible cursor on row 1 takes precedence.
         text_at(25, 48, "Press SPACE to continue")(s);
         s.move_cursor(1, 10, 1);
       },
       1},
      {"a line edited on row 12 under a status line",
       [&](Screen& s) {
         text_at(25, 48, "Press SPACE to continue")(s);
         s.move_cursor(12, 10, 1);
       },
       2},
      {"the cursor on an empty row 25", [](Screen& s) { s.move_cursor(25, 5, 1); }, 2},
      {"graphics, the prompt on row 25",
       [](Screen& s) {
         s.set_graphics_mode();
         s.set_graphics_text_colour(3);
         s.move_cursor(25, 39);
         s.put_text("\x10");
       },
       2},
      {"graphics, a rule down to the last pixel",
       [](Screen& s) {
         s.set_graphics_mode();
         // Pixel row 199 lies in text row 25 (192 to 199), but a line is not text and must not
         // move the view.
         s.draw_line(0, 199, 319, 199, 3);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.set_colours(7, 0);
    s.clear_screen();
    text_at(1, 1, "Objectives")(s);
    s.move_cursor(12, 40, 0);
    c.set_up(s);
    EXPECT_EQ(first_view_row(s, 24), c.top);
    EXPECT_EQ(first_view_row(s, 25), 1);
    // A new renderer for each case, since one that had already drawn would send just the
    // differences to an empty terminal.
    TerminalRenderer r(ColourDepth::truecolor);
    FakeTerminal t(80, 24);
    t.feed(r.render(s, 80, 24));
    expect_shows(t, s, c.top);
  }
  // Keys typed into a line do not move the view.
  Screen s;
  s.move_cursor(25, 48, 0);
  s.put_text("Press SPACE to continue");
  TerminalRenderer r(ColourDepth::truecolor);
  FakeTerminal t(80, 24);
  for (int col = 1; col < 30; ++col) {
    s.move_cursor(10, col, 1);
    s.put_text("x");
    t.feed(r.render(s, 80, 24));
    ASSERT_EQ(first_view_row(s, 24), 2);
    // Row 10 is terminal row 8 when the view starts at row 2.
    EXPECT_EQ(t.text(9 - 1, 0, col), std::string(static_cast<size_t>(col), 'x'));
  }
}

TEST(TerminalRenderer, LargerTerminalCentresSmallerGetsTheMessage) {
  Screen s = sample_screen();
  TerminalRenderer r(ColourDepth::truecolor);
  {
    FakeTerminal t(100, 31);
    t.feed(r.render(s, 100, 31));
    // The margins are (100 - 80) / 2 = 10 columns and (31 - 25) / 2 = 3 rows.
    expect_shows(t, s, 1, 10, 3);
  }
  {
    FakeTerminal t(60, 20);
    t.feed(r.render(s, 60, 20));
    // The message breaks between words. text() counts cells, so the multiplication sign is one
    // column although it takes two bytes.
    EXPECT_EQ(t.text(0, 0, 57), "The lesson needs a terminal of at least 80 \u00d7 24; this one");
    EXPECT_EQ(t.text(1, 0, 11), "is 60 \u00d7 20.");
    EXPECT_FALSE(t.cursor_visible);
    EXPECT_EQ(r.render(s, 60, 20), "");
  }
  // Back to a usable size: everything is drawn again.
  FakeTerminal t(80, 25);
  const std::string again = r.render(s, 80, 25);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  t.feed(again);
  expect_shows(t, s, 1);
  EXPECT_TRUE(t.cursor_visible);
  // Neither size nor screen has changed, so the clear below can come from invalidate() alone.
  r.invalidate();
  EXPECT_NE(r.render(s, 80, 25).find("\x1b[2J"), std::string::npos);
}

TEST(TerminalRenderer, CursorShapeFollowsItsScanLines) {
  struct Case {
    const char* name;
    int visible, start, stop;
    bool shown;
    int style;  // DECSCUSR: 3 blinking underline, 1 blinking block
  };
  const Case cases[] = {
      {"default underline", 1, 6, 7, true, 3},    {"insert block", 1, 0, 7, true, 1},
      {"half block", 1, 4, 7, true, 1},           {"split cursor", 1, 6, 2, true, 1},
      {"start above 7 hides", 1, 8, 7, false, 0}, {"not visible", 0, 6, 7, false, 0},
  };
  for (const Case& c : cases) {
    Screen s;
    s.move_cursor(5, 5, c.visible, c.start, c.stop);
    TerminalRenderer r(ColourDepth::truecolor);
    FakeTerminal t(80, 25);
    t.feed(r.render(s, 80, 25));
    EXPECT_EQ(t.cursor_visible, c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(t.cursor_style, c.style) << c.name;
      // Row and column in one number: row 5, column 5 is 4 * 100 + 4.
      EXPECT_EQ(t.row * 100 + t.col, 404) << c.name;
    }
  }
  // Changing only the cursor writes only the cursor.
  Screen s;
  TerminalRenderer r(ColourDepth::truecolor);
  r.render(s, 80, 25);
  // An empty optional keeps the current row and column, so the expected output holds no cursor
  // move.
  s.move_cursor(std::nullopt, std::nullopt, 1, 0, 7);
  EXPECT_EQ(r.render(s, 80, 25), "\x1b[1 q");
  s.move_cursor(std::nullopt, std::nullopt, 0);
  EXPECT_EQ(r.render(s, 80, 25), "\x1b[?25l");
}

TEST(TerminalRenderer, SixteenAndIndexedColours) {
  Screen s;
  s.set_colours(6, 1);  // brown on blue
  s.put_text("A");
  s.set_colours(15, 7);
  s.put_text("B");
  TerminalRenderer ansi(ColourDepth::ansi16);
  const std::string a = ansi.render(s, 80, 25);
  // PC and ANSI order swap the red and blue bits: PC 6 becomes 3 (33) and PC 1 becomes 4 (44). The
  // 25 comes first because the terminal's blink state is still unknown.
  EXPECT_NE(a.find("\x1b[25;33;44mA"), std::string::npos) << a;
  // Bright colours use 90 to 97. Blink is known to be off by now, so 25 is not sent again.
  EXPECT_NE(a.find("\x1b[97;47mB"), std::string::npos) << a;
  // A cube index is 16 + 36 r + 6 g + b, so (3, 1, 0) gives 16 + 108 + 6 = 130.
  TerminalRenderer cube(ColourDepth::indexed256);
  const std::string c = cube.render(s, 80, 25);
  // AA5500 is cube (3, 1, 0) = 130; 0000AA is (0, 0, 3) = 19.
  EXPECT_NE(c.find("38;5;130;48;5;19mA"), std::string::npos) << c;

  EXPECT_EQ(colour_depth_from_env("xterm-256color", nullptr), ColourDepth::indexed256);
  // COLORTERM outranks TERM; without either the renderer falls back to 16 colours.
  EXPECT_EQ(colour_depth_from_env("xterm", "truecolor"), ColourDepth::truecolor);
  EXPECT_EQ(colour_depth_from_env("linux", nullptr), ColourDepth::ansi16);
  EXPECT_EQ(colour_depth_from_env(nullptr, nullptr), ColourDepth::ansi16);
}

TEST(TerminalRenderer, GraphicsScreenInHalfBlocksWithItsText) {
  Screen s;
  s.set_graphics_mode();
  s.set_graphics_colours(1, 1);  // blue background, cyan magenta white
  s.set_graphics_text_colour(3);
  s.move_cursor(2, 3);
  s.put_text("Yes or no");
  s.draw_line(0, 97, 319, 97, 2);     // one pixel high, in the upper half of cell row 12
  s.fill_box(160, 164, 163, 167, 1);  // a 4 x 4 block: the lower half of one cell
  s.move_cursor(10, 1);
  s.put_text("Q");
  // Pixel row 79 is the last of text row 10, and pixels 0 to 7 span the Q's width. One changed
  // pixel row is enough for the cell to be drawn as pixels again.
  s.draw_line(0, 79, 7, 79, 3);  // drawn over the Q: no longer text
  const auto pic = compose_picture(s);
  auto at = [&](int r, int c) { return pic[static_cast<size_t>(r * kViewCols + c)]; };
  const uint32_t blue = kPalette16[1], cyan = kPalette16[3], magenta = kPalette16[5], white = kPalette16[7];
  auto text = [&](int r, int from, int to) {
    std::string row;
    for (int c = from; c < to; ++c) cp437::append_utf8(row, at(r, c).ch);
    return row;
  };
  // Every character in the left half of its own cell.
  EXPECT_EQ(text(1, 4, 22), "Y e s   o r   n o ");
  EXPECT_EQ(at(1, 4).fg, white);
  EXPECT_EQ(at(1, 4).bg, blue);
  EXPECT_EQ(at(1, 3), (TermCell{' ', 0, blue, false}));
  // One line of pixels colours the whole upper half of the cell: the foreground is the upper
  // colour, the background the lower.
  for (int c = 0; c < kViewCols; ++c) ASSERT_EQ(at(12, c), (TermCell{0x2580, magenta, blue, false})) << c;
  EXPECT_EQ(at(20, 40), (TermCell{0x2580, blue, cyan, false}));
  EXPECT_EQ(at(20, 41), (TermCell{' ', 0, blue, false}));
  EXPECT_NE(at(9, 0).ch, U'Q');
  // An answer field beside an item leaves the item in its column.
  s.move_cursor(14, 3);
  s.put_text("Y Cuts the cost");
  s.move_cursor(15, 5);
  s.put_text("Saves time");
  const auto fields = compose_picture(s);
  // The C stands in text column 3 + 2 = 5, as does the S on the next row, so both must be at cell
  // (5 - 1) * 2 = 8.
  EXPECT_EQ(fields[static_cast<size_t>(13 * kViewCols + 8)].ch, U'C');
  EXPECT_EQ(fields[static_cast<size_t>(14 * kViewCols + 8)].ch, U'S');
  // The graphics screen hides the cursor.
  TerminalRenderer r(ColourDepth::truecolor);
  FakeTerminal t(80, 25);
  t.feed(r.render(s, 80, 25));
  expect_shows(t, s, 1);
  EXPECT_FALSE(t.cursor_visible);
}

TEST(TerminalRenderer, FortyColumnsDoubleEachCell) {
  Screen s;
  s.set_text_mode(40);
  s.move_cursor(1, 1);
  // The literal is split because a hex escape takes all hex digits that follow: the A would
  // otherwise become part of \xBF.
  s.put_text(
      "\xDA\xC4\xBF"
      "A\xDD");
  const auto pic = compose_picture(s);
  std::string row;
  for (int c = 0; c < 10; ++c) cp437::append_utf8(row, pic[static_cast<size_t>(c)].ch);
  // A line character runs on into its second cell, other characters get a blank there, and the
  // left half block fills one whole cell of its two.
  EXPECT_EQ(row, "\u250c\u2500\u2500\u2500\u2510 A \u2588 ");
  s.move_cursor(3, 20);
  TerminalRenderer r(ColourDepth::truecolor);
  FakeTerminal t(80, 25);
  t.feed(r.render(s, 80, 25));
  // Row 3, column 20 is terminal row 2, column (20 - 1) * 2 = 38.
  EXPECT_EQ(t.row * 100 + t.col, 238);
}

}  // namespace
}  // namespace vpc
