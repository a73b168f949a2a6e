// The worksheet frame against its screen: block A on rows 1-3, the table's cells, blocks B-E on rows 20-25
// beside the help hint, the colours and the help text on page 2.
#include <cmath>

#include "common/frame_check.h"
#include "common/module_files.h"
#include "platform/files.h"
#include "sheetedit/sheetedit.h"

namespace lesson {
namespace {

namespace fs = std::filesystem;

void sheet_colour(FrameCheck& c, float value, int highest, const char* field, const char* what) {
  const long v = std::lround(value);
  if (v < 0 || v > highest) {
    c.add(0, std::string(field) + " " + std::to_string(v) + " is not " + what + " colour (0-" +
                 std::to_string(highest) + ")");
  } else if (highest == 15 && v > 7) {
    c.add(0, std::string(field) + " " + std::to_string(v) + " shows as background " + std::to_string(v - 8), true);
  }
}

void help_page(FrameCheck& c) {
  const fs::path help = c.dir / kHelpFile;
  std::vector<uint8_t> data;
  try {
    data = vpc::read_host_file(help, kHelpFile);
  } catch (const std::exception&) {
    c.add(0, std::string(kHelpFile) + " is missing: the worksheet's F2 help page cannot be built");
    return;
  }
  CheckedRecords h = CheckedRecords::from_bytes(data);
  CheckedBlock b;
  try {
    b = h.read(4, LineForm::pair_strict, c.last());
  } catch (const FrameFails&) {
    // The worksheet reads no more of it than the page holds.
    c.add_file(help.string(), "the help text has more than 85 lines; 21 fit on rows 4-24");
    return;
  }
  if (b.lines.size() > 21)
    c.add_file(help.string(), "the help text has " + plural(b.lines.size(), "line") + "; 21 fit on rows 4-24");
  for (size_t i = 0; i < b.lines.size(); ++i)
    if (text_cut(b.lines[i], 76))
      c.add_file(help.string(), "help line " + std::to_string(i + 1) + " (record " + std::to_string(b.records[i]) +
                                    ") has more than 76 characters; it is cut at column 79");
}

}  // namespace

void check_sheetedit(FrameCheck& c) {
  CheckedBlock a = c.read(c.first(), LineForm::pair_strict);
  c.block_lines(a, 3, "block A (introduction)", "on rows 1-3");
  c.markers_shown_as_written(a);
  c.widths(a, 75, "block A");
  c.ends(a, "block A", true);
  long rn = a.end + 1;
  if (rn + 24 > c.last()) c.add(rn, "the table needs 24 records and one more after block A; the frame ends first");
  for (long r = rn; r < rn + 24; ++r)
    if (text_cut(c.records.at(r), 22)) c.add(r, "table record: only the first 22 characters show in the cell");
  rn += 25;
  const char* names[] = {"block B (first instructions)", "block C (comment)", "block D (second instructions)",
                         "block E (closing text)"};
  for (int k = 0; k < 4; ++k) {
    CheckedBlock b = c.read(rn, LineForm::pair_strict);
    c.block_lines(b, 6, names[k], "on rows 20-25");
    c.markers_shown_as_written(b);
    c.widths(b, 75, std::string(names[k]).substr(0, 7));
    if ((k == 0 || k == 2) && b.lines.size() >= 5 &&
        text_cut(b.lines[4].substr(0, std::min<size_t>(b.lines[4].size(), 74)), 54))
      c.add(b.records[4], std::string(names[k]).substr(0, 7) +
                              " line 5 shares row 24 with the help hint, which covers columns 59-78");
    c.ends(b, std::string(names[k]).substr(0, 7), k < 3);
    rn = b.end + 1;
  }
  c.status_text(c.frame.status_index, 78, "status_index");
  sheet_colour(c, c.frame.sheet_frame_fg, 31, "sheet_frame_fg", "a foreground");
  sheet_colour(c, c.frame.sheet_colour_c, 15, "sheet_colour_c", "a background");
  sheet_colour(c, c.frame.sheet_colour_b, 15, "sheet_colour_b", "a background");
  help_page(c);
}

// The worksheet's colours go to the screen as they are: a number the screen
// does not take stops the frame; a background of 8-15 shows as 0-7.

}  // namespace lesson
