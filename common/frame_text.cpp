// Block readers, the bounded "&" substitution, the reflow and the writing of lines.
#include "common/frame_text.h"

#include <algorithm>

#include "platform/error.h"

namespace lesson {
namespace {

std::string block_name(long first_record) {
  return first_record > 0 ? "the text block from record " + std::to_string(first_record) : std::string("the text");
}

void add_line(LineBuffer& buffer, std::string line, long record_no) {
  if (buffer.line_count() >= kMaxLines) {
    vpc::fail(vpc::kSubscriptOutOfRange, block_name(buffer.first_record) + " has more than 85 lines (line 86 at record " +
                                             std::to_string(record_no) + ")");
  }
  buffer.lines.push_back(std::move(line));
  buffer.line_records.push_back(record_no);
}

class FileOneRecords : public RecordSource {
 public:
  explicit FileOneRecords(Module& mod) : mod_(mod) {}
  const std::string& read(long n) override {
    mod_.read_record(n);
    return mod_.record();
  }

 private:
  Module& mod_;
};

std::string rtrim_spaces(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool all_spaces(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Character at 1-based position p; a missing character counts as a break.
bool break_at(const std::string& s, int p) {
  if (p < 1 || static_cast<size_t>(p) > s.size()) return true;
  return is_break(static_cast<unsigned char>(s[static_cast<size_t>(p - 1)]));
}

}  // namespace

bool within_block(long n, long last, LineForm form) { return form == LineForm::pair_strict ? n < last : n <= last; }

long read_block(RecordSource& records, long last, LineBuffer& buffer, long start, LineForm form) {
  buffer.lines.clear();
  buffer.line_records.clear();
  buffer.first_record = start;
  long n = start;
  const std::string* record = &records.read(n);
  while ((*record)[0] != '>' && within_block(n, last, form)) {
    if (form == LineForm::single) {
      add_line(buffer, *record, n);
      ++n;
    } else {
      // Two records a line: the first loses its trailing spaces in the join,
      // so a word boundary between them survives only as the second's leading
      // space. Only the first record of a pair can end the block.
      std::string first = rtrim_spaces(*record);
      add_line(buffer, first + records.read(n + 1), n);
      n += 2;
    }
    record = &records.read(n);
  }
  buffer.ended_at_marker = (*record)[0] == '>' && within_block(n, last, form);
  return n;
}

long read_block(Module& mod, LineBuffer& buffer, long start, LineForm form) {
  FileOneRecords records(mod);
  return read_block(records, mod.whole(mod.block.frame_last, "frame_last"), buffer, start, form);
}

std::string substitute_line(std::string line, const vpc::TextList& subst) {
  size_t p0 = 0;
  for (;;) {
    const size_t p = line.find('&', p0);
    if (p == std::string::npos) break;
    p0 = p + 1;
    if (p + 1 < line.size() && line[p + 1] >= '0' && line[p + 1] <= '9') {
      const std::string& text = subst.at(static_cast<size_t>(line[p + 1] - '0'));
      const size_t grown = line.size() - 2 + text.size();
      // Only a replacement that would grow the line past the bound is held
      // back; later, shorter markers are still replaced.
      if (grown > kMaxLineLength && grown > line.size()) continue;
      line.replace(p, 2, text);
    }
  }
  return line;
}

void reflow(std::vector<std::string>& lines, int m, int w, long first_record) {
  if (m < 1) vpc::fail(vpc::kIllegalFunctionCall, "wrap margin " + std::to_string(m) + " is below 1");
  if (w < 1) vpc::fail(vpc::kIllegalFunctionCall, "wrap width " + std::to_string(w) + " is below 1");
  auto grow_check = [&] {
    if (lines.size() >= static_cast<size_t>(kMaxLines))
      vpc::fail(vpc::kSubscriptOutOfRange, block_name(first_record) + " grows past 85 lines in the reflow");
  };
  // The bound is taken anew at every step: the loop visits the lines it adds.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    // Trailing break characters go (a line of nothing else stays).
    size_t k = line.size();
    while (k > 0 && is_break(static_cast<unsigned char>(line[k - 1]))) --k;
    if (k > 0) line.resize(k);
    if (static_cast<int>(line.size()) <= w) continue;
    // The cut: the last break character from w down to m + 1 (position m is
    // never a cut point); without one, a hard cut after w and an added space.
    int p = 0;
    for (int q = w; q >= m + 1; --q) {
      if (break_at(line, q)) {
        p = q;
        break;
      }
    }
    std::string tail;
    if (p > 0) {
      tail = line.substr(static_cast<size_t>(p - 1));
      line.resize(static_cast<size_t>(p - 1));
    } else {
      tail.assign(1, ' ');
      tail.append(line, static_cast<size_t>(w));
      line.resize(static_cast<size_t>(w));
    }
    const std::string indent(static_cast<size_t>(m - 1), ' ');
    if (i + 1 == lines.size()) {
      if (all_spaces(tail)) tail.clear();
      grow_check();
      lines.push_back(indent + tail);
      continue;
    }
    const std::string& next = lines[i + 1];
    // Two break characters at m and m + 1: the next line begins an indented
    // paragraph, so the tail becomes a line of its own.
    if (break_at(next, m) && break_at(next, m + 1)) {
      grow_check();
      lines.insert(lines.begin() + static_cast<long>(i) + 1, indent + tail);
      continue;
    }
    if (all_spaces(tail)) tail.clear();
    const size_t keep = std::min(next.size(), static_cast<size_t>(m - 1));
    std::string merged = next.substr(0, keep) + tail;
    if (!break_at(next, m)) merged += ' ';
    if (next.size() >= static_cast<size_t>(m)) merged += next.substr(static_cast<size_t>(m - 1));
    lines[i + 1] = std::move(merged);
  }
}

void substitute_and_reflow(LineBuffer& buffer, const SharedBlock& block, int wrap_margin, int wrap_width) {
  for (auto& line : buffer.lines) line = substitute_line(std::move(line), block.subst);
  reflow(buffer.lines, wrap_margin, wrap_width, buffer.first_record);
}

std::string simple_substitute(const std::string& record, const vpc::TextList& subst) {
  const size_t p = record.find('&');
  if (p == std::string::npos) return record;
  int d = 0;
  if (p + 1 < record.size() && record[p + 1] >= '0' && record[p + 1] <= '9') d = record[p + 1] - '0';
  const size_t cut = std::min(record.size(), p + 2);
  return record.substr(0, p) + subst.at(static_cast<size_t>(d)) + record.substr(cut);
}

void show_lines_as_is(Module& mod, const LineBuffer& buffer, int row, int col) {
  for (int i = 1; i <= buffer.line_count(); ++i) {
    mod.m.screen.move_cursor(row + i - 1, col);
    mod.put(buffer.line(i).substr(0, static_cast<size_t>(std::max(0, 80 - col))));
  }
}

void show_lines(Module& mod, const LineBuffer& buffer, int row, int col) {
  mod.colours(mod.text_colour(), 0);
  show_lines_as_is(mod, buffer, row, col);
}

}  // namespace lesson
