// The frame under check and the checks that every module's check builds on.
#include "common/frame_check.h"

#include <cmath>

#include "common/protocol.h"
#include "platform/error.h"

namespace lesson {

// Checks a lesson frame by frame for what a learner would see go wrong. A caller starts each frame
// with begin_frame; blocks are then read through CheckedRecords::read and passed to the checks,
// which report through add to the on_finding sink, so that sink must be set first. A block that
// cannot be read ends the frame's check with a thrown FrameFails instead. The learner slot sets
// and their longest texts last for the whole lesson, while ended_ starts anew with each frame. The
// window checks compare with the screen the frame before left and do nothing when there is none.
std::string rtrim_blanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Trailing blanks and NULs do not count: "abc" with five blanks after it is not cut at 3, "abcd"
// is.
bool text_cut(const std::string& line, size_t shown) { return rtrim_blanks(line).size() > shown; }

// The cap is tested before rounding, so the result fits an int however large the text's number is:
// 40000 gives 32767, and 2.5 rounds away from zero to 3.
int whole_number(const std::string& text) {
  const double v = numeric_value(text);
  return std::fabs(v) > 32767 ? 32767 : static_cast<int>(std::lround(v));
}

std::string plural(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// With 40-byte records, 90 bytes give three: two full ones and the last 10 bytes with 30 blanks.
// Empty data gives no records.
CheckedRecords CheckedRecords::from_bytes(const std::vector<uint8_t>& data) {
  std::vector<std::string> recs;
  for (size_t i = 0; i < data.size(); i += kRecordLength) {
    std::string r(data.begin() + static_cast<long>(i),
                  data.begin() + static_cast<long>(std::min(data.size(), i + kRecordLength)));
    r.resize(kRecordLength, ' ');
    recs.push_back(r);
  }
  return CheckedRecords(std::move(recs));
}

// Record numbers count from 1. Zero, negative numbers and numbers past the end all give a record
// of NULs, which rtrim_blanks reduces to nothing, so callers see it as blank.
std::string CheckedRecords::at(long n) const {
  if (n >= 1 && n <= static_cast<long>(recs_.size())) return recs_[static_cast<size_t>(n - 1)];
  return std::string(kRecordLength, '\0');
}

// Runs the programs' own read_block with this object as its record source, so the check meets the
// same line joins and limits as a run. A platform error is passed on as FrameFails at the block's
// start record.
CheckedBlock CheckedRecords::read(long start, LineForm form, long last) {
  LineBuffer buffer;
  CheckedBlock b;
  b.start = start;
  try {
    b.end = read_block(*this, last, buffer, start, form);
  } catch (const vpc::PlatformError& e) {
    throw FrameFails{start, e.what()};
  }
  b.lines = std::move(buffer.lines);
  b.records = std::move(buffer.line_records);
  b.marker = buffer.ended_at_marker;
  return b;
}

// Leaves screen_before and before_frame alone; the caller has to set those for the frame itself.
void FrameCheck::begin_frame(const CheckedFrame& f, ScreenKind before) {
  frame = f;
  screen = before;
  ended_ = false;
}

void FrameCheck::status_text(float index_value, size_t max_len, const char* what) {
  // Rounds first, then tests the range, and leaves before the index could reach outside the ten
  // texts.
  const int i = static_cast<int>(std::lround(index_value));
  if (i < 0 || i > 9) {
    add(0, std::string(what) + " " + std::to_string(i) + " is not a status text (0 to 9)");
    return;
  }
  const std::string& t = status_texts[static_cast<size_t>(i)];
  if (t.size() > max_len)
    add(0, "status_text(" + std::to_string(i) + ") has " + std::to_string(t.size()) + " characters; at most " +
               std::to_string(max_len) + " fit on row 25");
}

void FrameCheck::block_lines(const CheckedBlock& b, size_t max, const std::string& what,
                             const std::string& where_text) {
  if (b.lines.size() > max)
    add(b.start, what + " has " + plural(b.lines.size(), "line") + "; " + std::to_string(max) + " fit " + where_text);
}

void FrameCheck::widths(const CheckedBlock& b, size_t shown, const std::string& what) {
  for (size_t i = 0; i < b.lines.size(); ++i)
    if (text_cut(b.lines[i], shown)) {
      add(b.records[i], what + " line " + std::to_string(i + 1) + " has " +
                            std::to_string(rtrim_blanks(b.lines[i]).size()) + " characters; only " +
                            std::to_string(shown) + " show");
    }
}

void FrameCheck::ends(const CheckedBlock& b, const std::string& what, bool more_follow) {
  // The first block that runs out without a marker, though more should follow, is the cause of
  // every empty one after it, so later calls in this frame stay silent. The reported record is
  // held to last(), as the read may end beyond it.
  if (ended_) return;
  if (more_follow && !b.marker) ended_ = true;
  if (more_follow && !b.marker)
    add(b.end > last() ? last() : b.end,
        what + " runs to the end of the frame without a \">\" line; the blocks after it are empty");
}

void FrameCheck::markers_shown_as_written(const CheckedBlock& b) {
  for (size_t i = 0; i < b.lines.size(); ++i) {
    const std::string& l = b.lines[i];
    for (size_t p = l.find('&'); p != std::string::npos && p + 1 < l.size(); p = l.find('&', p + 1))
      if (l[p + 1] >= '0' && l[p + 1] <= '9') {
        add(b.records[i], std::string("\"&") + l[p + 1] + "\" is shown as written: this module puts no learner data in",
            true);
        // One finding a line is enough here; slots_filled has no such stop and looks at each
        // marker.
        break;
      }
  }
}

void FrameCheck::slots_filled(const CheckedBlock& b) {
  for (size_t i = 0; i < b.lines.size(); ++i) {
    const std::string& l = b.lines[i];
    for (size_t p = l.find('&'); p != std::string::npos && p + 1 < l.size(); p = l.find('&', p + 1)) {
      const char d = l[p + 1];
      const LearnerField* f = d >= '0' && d <= '9' ? learner_of_slot(d - '0') : nullptr;
      if (!f) continue;
      // A slot counts as shown only once it is filled and its text is certain to be there: the
      // field spans several slots or the sign-in asks for it. The two warnings below cover the
      // other cases, unfilled first.
      if (filled.count(d - '0') && (f->slots > 1 || asked.count(d - '0'))) slots_shown.insert(d - '0');
      if (!filled.count(d - '0')) {
        add(b.records[i], std::string("\"&") + d + "\" comes before a persona frame fills it: it shows nothing", true);
      } else if (f->slots == 1 && !asked.count(d - '0')) {
        add(b.records[i],
            std::string("\"&") + d + "\" shows " + std::string(f->field) +
                ", which the sign-in does not ask for (only --learner gives it)",
            true);
      }
    }
  }
}

CheckedBlock FrameCheck::substituted(CheckedBlock b, int margin, int width) {
  // Has to come before the substitution, which replaces the markers it looks for.
  slots_filled(b);
  for (auto& l : b.lines) l = substitute_line(l, longest);
  // A line of blanks wider than the text is cut like any other, and its
  // tail of blanks merges into the next line: one blank lands in that
  // line's text, at the margin.
  for (size_t i = 0; i + 1 < b.lines.size(); ++i) {
    const std::string& l = b.lines[i];
    const std::string& next = b.lines[i + 1];
    bool blank = !l.empty();
    for (char c : l) blank = blank && is_break(static_cast<unsigned char>(c));
    // Positions count from 1, so margin must be at least 1, and a position past the end counts as
    // a break. With margin 3, a next line with 4 blanks in front passes, while one with 2 has text
    // at position 3 and is reported.
    auto brk = [&](size_t pos) { return pos > next.size() || is_break(static_cast<unsigned char>(next[pos - 1])); };
    if (blank && l.size() > static_cast<size_t>(width) &&
        !(brk(static_cast<size_t>(margin)) && brk(static_cast<size_t>(margin) + 1)))
      add(b.records[i + 1], "the blank line before this one is wider than the text (" + std::to_string(width) +
                                " columns): the reflow merges it into this line and puts a blank at position " +
                                std::to_string(margin) + " (write the empty line as {c0})");
  }
  try {
    // Changes the lines in place. A failure becomes a finding, so the caller still gets a block
    // back and can go on.
    reflow(b.lines, margin, width, b.start);
  } catch (const vpc::PlatformError& e) {
    add(b.start, std::string("the reflow fails: ") + e.what());
  }
  // After the reflow lines no longer map to records one to one.
  b.records.assign(b.lines.size(), b.start);
  return b;
}

// Both edges are inclusive: at x 300 an image 20 wide ends at 319 and fits, one 21 wide does not.
void FrameCheck::image_at(int x, int y, const ImageSize& img, long record, const std::string& what) {
  if (x < 0 || y < 0 || x + img.width - 1 > 319 || y + img.height - 1 > 199)
    add(record, what + " at x " + std::to_string(x) + ", y " + std::to_string(y) + " (" + std::to_string(img.width) +
                    " x " + std::to_string(img.height) + ") does not lie on the screen");
}

namespace {

// Bits 4 to 6 of the attribute are the background colour. A space with attribute 0x07 is blank,
// but with 0x17 it shows as a coloured cell and counts as content.
bool blank_cell(const vpc::Cell& c) { return (c.ch == ' ' || c.ch == 0) && ((c.attr >> 4) & 7) == 0; }

// Leading blanks of a line.
// Where a line's text starts: blanks and colour codes show as blanks.
size_t indent_of(const std::string& l) {
  size_t n = 0;
  while (n < l.size() && is_break(static_cast<unsigned char>(l[n]))) ++n;
  return n;
}

bool break_at_pos(const std::string& s, int p) {
  return p < 1 || static_cast<size_t>(p) > s.size() || is_break(static_cast<unsigned char>(s[static_cast<size_t>(p - 1)]));
}

}  // namespace

void FrameCheck::window_over_screen(int top_row, int left_col, int right_col, const std::string& what) {
  if (!screen_before) return;
  if (screen_before->mode() == vpc::Mode::graphics) {
    // Turns cells counted from 1 into inclusive pixels, 8 to a cell: columns 3 to 40 become x 16
    // to 319, and row 2 starts at y 8.
    over_screen({8 * (left_col - 1), 8 * (top_row - 1), 8 * right_col - 1, 199}, true, what, false);
  } else {
    over_screen({left_col, top_row, right_col, vpc::kRows}, false, what, false);
  }
}

void FrameCheck::box_over_graphics(int x0, int y0, const std::string& what) {
  // A page built up frame by frame may well run text over the page's own
  // rule: on the graphics screen a cut is shown, not refused.
  if (screen_before && screen_before->mode() == vpc::Mode::graphics) over_screen({x0, y0, 319, 199}, true, what, true);
}

void FrameCheck::over_screen(const Window& w, bool pixels, const std::string& what, bool cut_warns) {
  // Row 25 holds the prompt and the status texts, which every frame replaces.
  const int width = pixels ? 320 : screen_before->width(), height = pixels ? 192 : vpc::kRows - 1;
  const int lo = pixels ? 0 : 1, page = screen_before->visible_page();
  // Anything off the screen counts as empty, so the edge tests below may look one step outside the
  // window, and a window edge on the screen's border never cuts anything.
  auto on = [&](int x, int y) {
    if (x < lo || y < lo || x >= width + lo || y >= height + lo) return false;
    return pixels ? screen_before->pixel(x, y) != 0 : !blank_cell(screen_before->cell(page, y, x));
  };
  auto cell_name = [&](int x, int y) {
    return pixels ? "row " + std::to_string(y / 8 + 1) + ", column " + std::to_string(x / 8 + 1)
                  : "row " + std::to_string(y) + ", column " + std::to_string(x);
  };
  std::string cut;
  // Content on both sides of an edge, at neighbouring positions, means something runs across it.
  // The loops stop at the first such place.
  for (int y = std::max(w.y0, lo); cut.empty() && y <= std::min(w.y1, height + lo - 1); ++y) {
    if (on(w.x0 - 1, y) && on(w.x0, y)) cut = cell_name(w.x0 - 1, y);
    if (cut.empty() && on(w.x1, y) && on(w.x1 + 1, y)) cut = cell_name(w.x1 + 1, y);
  }
  // Only the top edge needs this test, since the windows reach down to the bottom of the screen.
  for (int x = std::max(w.x0, lo); cut.empty() && x <= w.x1; ++x)
    if (on(x, w.y0 - 1) && on(x, w.y0)) cut = cell_name(x, w.y0 - 1);
  const std::string by = before_frame.empty() ? "the frame before" : "frame \"" + before_frame + "\"";
  if (!cut.empty()) {
    add(0,
        what + " clears only its window, which cuts through what " + by + " left on the screen: at " + cut +
            " a part of it stays in view (" +
            (cut_warns ? "start the text further right or lower, clear of what is there"
                       : "start the window at row 1, column 1, or put a frame that sets up its own screen before it") +
            ")",
        cut_warns);
    return;
  }
  if (pixels) return;  // a graphics page built up frame by frame is the usual picture
  // Rows count from 1, so 0 can stand for "nothing found".
  int first = 0, last = 0;
  std::string sample;
  for (int y = 1; y <= height; ++y)
    for (int x = 1; x <= width; ++x)
      if (on(x, y) && !(x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1)) {
        if (!first) first = y;
        last = y;
        if (sample.empty()) {
          sample = screen_before->row_text(page, y);
          while (!sample.empty() && (sample.back() == ' ' || sample.back() == 0)) sample.pop_back();
          // A row seen only by its background colour has no text: the search finds nothing, and
          // the minimum turns that into erasing the whole sample. The next row found may then
          // supply it.
          sample.erase(0, std::min(sample.size(), sample.find_first_not_of(' ')));
        }
        // Leaves the column loop only; the rows go on, so that last ends at the lowest row with
        // leftovers.
        break;
      }
  if (first)
    add(0,
        what + " leaves " + (first == last ? "row " + std::to_string(first) : "rows " + std::to_string(first) + "-" + std::to_string(last)) + " of the screen " + by +
            " left in view outside its window (\"" + sample.substr(0, 30) + "\")",
        true);
}

void FrameCheck::wrap_indents(CheckedBlock b, int margin, int width) {
  for (auto& l : b.lines) l = substitute_line(l, longest);
  const auto& lines = b.lines;
  // Text that the reflow carries on starts with the blank it was cut at,
  // after margin - 1 blanks: it stands in column margin + 1, as a line
  // written with `margin` blanks in front does.
  const size_t edge = static_cast<size_t>(margin);
  const size_t keep = static_cast<size_t>(margin - 1);  // characters of the next line kept before the carried text
  auto blank = [](const std::string& l) { return rtrim_blanks(l).empty(); };
  // With margin 3, a line with 4 blanks in front has breaks at positions 3 and 4 and opens a
  // paragraph; one with 3 blanks has text at position 4 and continues the one before.
  auto starts_paragraph = [&](size_t i) {
    return i == 0 || blank(lines[i - 1]) || (break_at_pos(lines[i], margin) && break_at_pos(lines[i], margin + 1));
  };
  std::set<size_t> edges;  // where the lines of the paragraph start
  size_t para = 0;
  auto close = [&] {
    if (edges.size() > 1) {
      std::string cols;
      for (size_t e : edges) cols += (cols.empty() ? "" : ", ") + std::to_string(e + 1);
      add(b.records[para], "the lines of this paragraph start in columns " + cols +
                               " of the text, so they step sideways; the reflow puts wrapped text in column " +
                               std::to_string(edge + 1) + ": write every line of it with " + std::to_string(edge) +
                               (edge == 1 ? " blank" : " blanks") + " in front",
          true);
    }
    edges.clear();
  };
  size_t carried = 0;  // characters carried into this line from the one before
  for (size_t i = 0; i < lines.size(); ++i) {
    if (blank(lines[i])) {
      close();
      carried = 0;
      continue;
    }
    if (starts_paragraph(i)) {
      close();
      para = i;
    }
    // A line that takes carried text starts where that text is put, whatever its own indent.
    edges.insert(carried ? edge : indent_of(lines[i]));
    std::string l = lines[i];
    while (!l.empty() && is_break(static_cast<unsigned char>(l.back()))) l.pop_back();
    const size_t length = l.size() + carried;
    carried = 0;
    if (length <= static_cast<size_t>(width)) continue;
    if (i + 1 >= lines.size() || blank(lines[i + 1]) || starts_paragraph(i + 1)) {
      edges.insert(edge);  // the rest becomes a line of its own
      continue;
    }
    const std::string& next = lines[i + 1];
    const std::string kept = next.substr(0, std::min(next.size(), keep));
    // Carried text goes in after these characters. With margin 3 they are the first two: "ab cd"
    // would keep "ab" in front of it, while two blanks do no harm.
    if (!rtrim_blanks(kept).empty())
      add(b.records[i + 1], "the line before runs past the width (" + std::to_string(width) +
                                " columns, with the learner data at its longest) and the reflow puts its end after \"" +
                                kept + "\", the first " + std::to_string(keep) +
                                " characters of this line: write this line with " + std::to_string(edge) +
                                " blanks in front (or " + std::to_string(edge + 1) + " for a paragraph of its own)");
    // Counts what lies past the width and one more for the blank at the cut: length 45 at width 40
    // carries 6. It lengthens the next line, which may overflow in turn.
    carried = length - static_cast<size_t>(width) + 1;
  }
  // The last paragraph has no blank line after it to close it.
  close();
}

// Reports the first such record only. Records that start with ">" are skipped, as are blank ones.
void FrameCheck::unread_after(long end, const std::string& why) {
  for (long r = end + 1; r <= last(); ++r)
    if (!rtrim_blanks(records.at(r)).empty() && records.at(r)[0] != '>') {
      add(r, "this text is never shown: " + why, true);
      return;
    }
}

}  // namespace lesson
