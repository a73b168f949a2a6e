// The windowed page against its screen: the page text, the three windows and what the next window covers.
#include "common/frame_check.h"
#include "wframe/wframe.h"

namespace lesson {

void check_wframe(FrameCheck& c) {
  CheckedBlock page = c.read(c.first(), LineForm::pair_inclusive);
  c.block_lines(page, 25, "the page text", "on the screen");
  c.markers_shown_as_written(page);
  c.ends(page, "the page text", true);
  long rn = page.end + 1;
  const int tops[] = {5, 10, 15};
  for (int w = 0; w < 3; ++w) {
    CheckedBlock b = c.read(rn, LineForm::single);
    const std::string name = "window " + std::to_string(w + 1);
    c.block_lines(b, static_cast<size_t>(26 - tops[w]), name, "from row " + std::to_string(tops[w]));
    c.markers_shown_as_written(b);
    if (b.lines.size() > 8 && b.lines.size() <= static_cast<size_t>(26 - tops[w]))
      c.add(b.start, name + " has " + plural(b.lines.size(), "line") + "; lines past 8 fall below the window", true);
    // The next window opens five rows lower and nine columns into this one's text.
    if (w < 2) {
      for (size_t i = 5; i < b.lines.size() && i < 8; ++i) {
        if (b.lines[i].find_first_not_of(' ', 9) != std::string::npos)
          c.add(b.records[i],
                name + " line " + std::to_string(i + 1) + " is partly covered by window " + std::to_string(w + 2) +
                    " (only its first 9 characters stay in view)",
                true);
      }
    }
    c.ends(b, name, w < 2);
    rn = b.end + 1;
  }
  c.unread_after(rn - 1, "wframe shows a page and three windows, each block ended by \">\"");
  c.status_text(c.frame.status_index, 78, "status_index");
}

}  // namespace lesson
