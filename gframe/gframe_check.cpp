// The graphics text frame against its screen: the text position, its rows and widths (after the reflow with
// WRAP), the marker images and the logo on the 320 x 200 screen.
#include <cctype>

#include "common/frame_check.h"
#include "common/module_files.h"
#include "gframe/gframe.h"

namespace lesson {

void check_gframe(FrameCheck& c) {
  const std::string& layout = c.frame.layout;
  if (layout != "1" && layout != "2" && c.screen != ScreenKind::graphics)
    c.add(0, "layout \"" + layout +
                 "\" draws on the graphics screen that the frame before left, but that frame leaves the text screen "
                 "(use layout \"1\" or \"2\")");
  const int row = whole_number(c.frame.args[0]), col = whole_number(c.frame.args[1]);
  if (col < 1 || col > 39) c.add(0, "text column (frame_arg2) " + std::to_string(col) + " is not within 1-39");
  if (row < 1 || row > 25) c.add(0, "text row (frame_arg1) " + std::to_string(row) + " is not within 1-25");
  if (col < 1 || col > 39 || row < 1 || row > 25) return;
  for (size_t a = 2; a < 4; ++a) {
    const char* want = a == 2 ? "NOPROMPT" : "WRAP";
    std::string up = c.frame.args[a];
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (up == want && c.frame.args[a] != want)
      c.add(0,
            "frame_arg" + std::to_string(a + 1) + " \"" + c.frame.args[a] + "\" is not recognised: write " + want +
                " in capitals",
            true);
  }
  // Other layouts clear a box from the text's first cell (a little above and
  // left of it) to the bottom right, and draw there only.
  if (layout != "1" && layout != "2")
    c.box_over_graphics(8 * col - 10, 8 * row - 9,
                        "layout \"" + layout + "\" (its text box from row " + std::to_string(row) + ", column " +
                            std::to_string(col) + ")");
  const bool wrap = c.frame.args[3] == "WRAP";
  CheckedBlock b = c.read(c.first(), LineForm::single);
  c.unread_after(b.end, "gframe shows one block, up to its first \">\" line");
  const size_t width = static_cast<size_t>(40 - col);
  if (wrap) {
    c.wrap_indents(b, 4, static_cast<int>(width));
    b = c.substituted(b, 4, static_cast<int>(width));
  } else {
    c.widths(b, width, "text");
    c.markers_shown_as_written(b);
  }
  if (row + static_cast<long>(b.lines.size()) - 1 > 25)
    c.add(b.start, std::string("the text has ") + plural(b.lines.size(), "line") + (wrap ? " after the reflow" : "") +
                       " from row " + std::to_string(row) + "; it runs past row 25");
  if (const auto marker = c.images.find(kMarkerFile); marker != c.images.end()) {
    for (size_t i = 0; i < b.lines.size(); ++i) {
      const std::string& l = b.lines[i];
      for (size_t p = 0; p < std::min(l.size(), width); ++p)
        if (l[p] == '*') {
          const int r = row + static_cast<int>(i);
          c.image_at(8 * (col + static_cast<int>(p) + 1) - 18, 8 * r - 7, marker->second, b.records[i],
                     "the marker image for \"*\" in line " + std::to_string(i + 1));
        }
    }
  }
  // The text box starts two pixels left of the text's column: from column 1
  // or 2 it clears the page's own rule (x 10 and 12) below the text's row.
  if ((layout == "1" || layout == "2") && col <= 2)
    c.add(0, "the text box from column " + std::to_string(col) + " clears the left rule of the page below row " +
                 std::to_string(row) + " (start the text in column 3 or further right)",
          true);
  if (layout == "1") {
    if (!c.logo) {
      c.add(0, "layout \"1\" draws the logo, but the lesson has no valid logo image");
    } else {
      c.image_at(4, 4, *c.logo, 0, "the logo");
    }
  }
}

}  // namespace lesson
