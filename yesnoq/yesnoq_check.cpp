// The yes/no frame against its screen: its two blocks with the learner's data, the answer fields.
#include "common/frame_check.h"
#include "yesnoq/yesnoq.h"

namespace lesson {
namespace {

constexpr int kFirstRow = 3;  // the first block's first row
constexpr int kAnswerRows[] = {13, 14, 16, 17, 18, 19};
constexpr size_t kAnswerCol = 5;


bool answer_row(int row) {
  for (int r : kAnswerRows)
    if (r == row) return true;
  return false;
}

// The six answer fields stand at fixed rows; the items are the first block's
// lines beside them. A field with nothing beside it, or an item beside no
// field, is a picture no learner can make sense of.
void answer_rows(FrameCheck& c, const CheckedBlock& a) {
  auto line_at = [&](int row) -> std::string {
    const size_t i = static_cast<size_t>(row - kFirstRow);
    return i < a.lines.size() ? rtrim_blanks(a.lines[i]) : std::string();
  };
  auto record_at = [&](int row) {
    const size_t i = static_cast<size_t>(row - kFirstRow);
    return i < a.records.size() ? a.records[i] : a.end;
  };
  std::string empty;
  int empties = 0;
  for (int row : kAnswerRows) {
    const std::string l = line_at(row);
    if (l.size() > kAnswerCol - kFirstRow && l[kAnswerCol - kFirstRow] != ' ')
      c.add(record_at(row), "row " + std::to_string(row) + ", column 5 is an answer field: its character is covered",
            true);
    if (l.size() <= kAnswerCol - kFirstRow + 1) {
      empty += (empty.empty() ? "" : ", ") + std::to_string(row);
      ++empties;
    }
  }
  // A block with no item anywhere is a frame still to be written, not one misplaced.
  bool items = empties < 6;
  for (int row = kAnswerRows[0] - 2; row <= kAnswerRows[5] + 2; ++row)
    items = items || (!answer_row(row) && line_at(row).find_first_not_of(' ') >= 2 && !line_at(row).empty());
  if (!empty.empty() && items)
    c.add(record_at(kAnswerRows[0]), (empty.find(',') == std::string::npos ? "the answer field on row " + empty + " stands"
                                                                            : "the answer fields on rows " + empty + " stand") +
                                         " beside no item (items go on rows 13, 14 and 16-19: lines 11, 12 "
                                         "and 14-17 of the first block)");
  // A line indented like the items, near them but beside no field.
  for (int row = kAnswerRows[0] - 2; row <= kAnswerRows[5] + 2; ++row) {
    const std::string l = line_at(row);
    if (!answer_row(row) && !l.empty() && l.find_first_not_of(' ') >= 2)
      c.add(record_at(row), "the item on row " + std::to_string(row) + " has no answer field beside it");
  }
}

}  // namespace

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
  answer_rows(c, a);
  c.unread_after(b.end, "yesnoq shows two blocks, each ended by \">\"");
}

}  // namespace lesson
