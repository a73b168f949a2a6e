// The frame under check and the checks that every module's check builds on.
#include "common/frame_check.h"

#include <cmath>

#include "common/protocol.h"
#include "platform/error.h"

namespace lesson {

std::string rtrim_blanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

bool text_cut(const std::string& line, size_t shown) { return rtrim_blanks(line).size() > shown; }

int whole_number(const std::string& text) {
  const double v = numeric_value(text);
  return std::fabs(v) > 32767 ? 32767 : static_cast<int>(std::lround(v));
}

std::string plural(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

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

std::string CheckedRecords::at(long n) const {
  if (n >= 1 && n <= static_cast<long>(recs_.size())) return recs_[static_cast<size_t>(n - 1)];
  return std::string(kRecordLength, '\0');
}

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

void FrameCheck::begin_frame(const CheckedFrame& f, ScreenKind before) {
  frame = f;
  screen = before;
  ended_ = false;
}

void FrameCheck::status_text(float index_value, size_t max_len, const char* what) {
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
    auto brk = [&](size_t pos) { return pos > next.size() || is_break(static_cast<unsigned char>(next[pos - 1])); };
    if (blank && l.size() > static_cast<size_t>(width) &&
        !(brk(static_cast<size_t>(margin)) && brk(static_cast<size_t>(margin) + 1)))
      add(b.records[i + 1], "the blank line before this one is wider than the text (" + std::to_string(width) +
                                " columns): the reflow merges it into this line and puts a blank at position " +
                                std::to_string(margin) + " (write the empty line as {c0})");
  }
  try {
    reflow(b.lines, margin, width, b.start);
  } catch (const vpc::PlatformError& e) {
    add(b.start, std::string("the reflow fails: ") + e.what());
  }
  // After the reflow lines no longer map to records one to one.
  b.records.assign(b.lines.size(), b.start);
  return b;
}

void FrameCheck::image_at(int x, int y, const ImageSize& img, long record, const std::string& what) {
  if (x < 0 || y < 0 || x + img.width - 1 > 319 || y + img.height - 1 > 199)
    add(record, what + " at x " + std::to_string(x) + ", y " + std::to_string(y) + " (" + std::to_string(img.width) +
                    " x " + std::to_string(img.height) + ") does not lie on the screen");
}

}  // namespace lesson
