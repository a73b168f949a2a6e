// The worked-example table's frame text against its screen: layout 1's records on rows 17-25, layout 2's two
// blocks after the reflow, the status text.
#include "common/frame_check.h"
#include "tabledemo/tabledemo.h"

namespace lesson {

void check_tabledemo(FrameCheck& c) {
  const int layout = whole_number(c.frame.layout);
  if (layout == 1) {
    const long n = c.last() - c.first() + 1;
    if (n > 9) c.add(c.first(), "layout 1 shows " + plural(static_cast<size_t>(n), "record") + "; 9 fit on rows 17-25");
    CheckedBlock b;
    for (long r = c.first(); r <= c.last(); ++r) {
      b.lines.push_back(c.records.at(r));
      b.records.push_back(r);  // a finding names the record it is about
    }
    c.markers_shown_as_written(b);
  } else if (layout == 2) {
    if (c.screen != ScreenKind::text80)
      c.add(0, "layout 2 draws on the 80-column text screen; the frame before leaves the graphics screen");
    CheckedBlock a = c.read(c.first(), LineForm::pair_strict);
    c.ends(a, "the first block", true);
    CheckedBlock b = c.read(a.end + 1, LineForm::pair_strict);
    c.wrap_indents(a, 1, 60);
    c.wrap_indents(b, 1, 60);
    c.unread_after(b.end, "layout 2 shows two blocks, each ended by \">\"");
    c.block_lines(c.substituted(a, 1, 60), 10, "the first block (after the reflow)", "on rows 16-25");
    c.block_lines(c.substituted(b, 1, 60), 7, "the second block (after the reflow)", "on rows 19-25");
  } else {
    c.add(0, "layout \"" + c.frame.layout + "\" draws nothing (tabledemo has layouts 1 and 2)");
  }
  c.status_text(c.frame.status_index, 78, "status_index");
}

}  // namespace lesson
