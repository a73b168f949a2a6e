// The yes/no frame against its screen: its two blocks with the learner's data, the answer fields.
#include "common/frame_check.h"
#include "yesnoq/yesnoq.h"

namespace lesson {

void check_yesnoq(FrameCheck& c) {
  CheckedBlock a = c.read(c.first(), LineForm::single);
  CheckedBlock b = c.read(a.end + 1, LineForm::single);
  c.ends(a, "the first block", true);
  c.block_lines(a, 23, "the first block", "on rows 3-25");
  c.block_lines(b, 4, "the second block", "on rows 22-25");
  for (CheckedBlock* blk : {&a, &b}) {
    c.slots_filled(*blk);
    for (size_t i = 0; i < blk->lines.size(); ++i) {
      const std::string l = simple_substitute(blk->lines[i], c.longest);
      if (text_cut(l, 37))
        c.add(blk->records[i], "line " + std::to_string(i + 1) + " has " + std::to_string(rtrim_blanks(l).size()) +
                                   " characters with the learner's data; only 37 show");
    }
  }
  for (size_t i = 0; i < a.lines.size(); ++i) {
    const int row = 3 + static_cast<int>(i);
    if ((row == 13 || row == 14 || (row >= 16 && row <= 19)) && a.lines[i].size() > 2 && a.lines[i][2] != ' ')
      c.add(a.records[i], "row " + std::to_string(row) + ", column 5 is an answer field: its character is covered",
            true);
  }
}

}  // namespace lesson
