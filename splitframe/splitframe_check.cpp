// The two-panel page against its frame: the 24 records at their places and widths, the colour codes.
#include "common/frame_check.h"
#include "splitframe/splitframe.h"

namespace lesson {

void check_splitframe(FrameCheck& c) {
  const long f = c.first();
  if (c.last() - f + 1 < 24)
    c.add(f, "the two-panel page reads 24 records; the frame has " + std::to_string(c.last() - f + 1) +
                 ", so it shows records of the frame after it");
  CheckedBlock all;
  for (long k = 0; k < 24; ++k) {
    all.lines.push_back(c.records.at(f + k));
    all.records.push_back(f + k);
  }
  c.markers_shown_as_written(all);
  // The widths must stay in step with the places in splitframe.cpp: four titles and headings,
  // fourteen body texts of 34, then six bottom records of 40.
  const size_t widths_of[] = {40, 22, 22, 22};
  for (long k = 0; k < 24; ++k) {
    const std::string r = c.records.at(f + k);
    const size_t w = k < 4 ? widths_of[k] : k < 18 ? 34 : 40;
    if (text_cut(r, w)) c.add(f + k, "characters past " + std::to_string(w) + " are not shown");
    // Starts at the second character because the first is never shown, and stops at the width
    // because later codes are never reached.
    for (size_t i = 1; i < w && i < r.size(); ++i) {
      const auto code = static_cast<unsigned char>(r[i]);
      if (code > 238) {
        c.add(f + k, "colour code " + std::to_string(code) + " selects no colour (229-231 do)");
      } else if (code >= 232) {
        c.add(f + k, "colour code " + std::to_string(code) + " shows the following word in black", true);
      }
    }
    // The 40th character is the 39th shown, and 43 + 38 is column 81. Left-hand texts start in
    // column 4 and have room.
    if (k >= 18 && r[0] != '>' && r.size() >= 40 && r[39] != ' ')
      c.add(f + k, "a right-hand bottom text starts in column 43: its 39th character runs past column 80");
  }
}

}  // namespace lesson
