// The frame index file: label, first and last record, source line.
#include "driver/frame_index.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "driver/lesson_error.h"
#include "platform/host_file.h"

namespace lesson {

// Turns the text of a frame index into a list of entries and back again, and looks entries up by
// label. Loading reads the whole file and passes its text to the parser, which stops with a
// LessonError at the first bad line, so a caller gets a full index or none. Lookup walks the list
// in file order and returns a pointer into it, which goes stale once frames changes.
const FrameEntry* FrameIndex::find(std::string_view label) const {
  for (const auto& f : frames)
    if (f.label == label) return &f;
  return nullptr;
}

std::string FrameIndex::to_text() const {
  std::string out = "# frame index: label, first record, last record, source line\n";
  for (const auto& f : frames)
    out += f.label + " " + std::to_string(f.first) + " " + std::to_string(f.last) + " " +
           std::to_string(f.source_line) + "\n";
  return out;
}

bool valid_label(std::string_view label) {
  // The empty test must come first because label[0] is read next; the cast keeps bytes above 127
  // from reaching isalnum as negative values.
  if (label.empty() || !std::isalnum(static_cast<unsigned char>(label[0]))) return false;
  for (char c : label)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

namespace {

bool to_long(const std::string& s, long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars stops at the first character that is no digit, so the end test is what refuses
  // "12x"; an empty or overflowing number sets ec.
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

FrameIndex FrameIndex::parse(std::string_view text, const std::string& file_name) {
  FrameIndex index;
  std::unordered_set<std::string> labels;
  std::istringstream in{std::string(text)};
  std::string line;
  long n = 0;
  while (std::getline(in, line)) {
    // Comment and blank lines count too, so the number in an error matches the file.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string label, first, last, src, extra;
    fields >> label >> first >> last >> src;
    FrameEntry e;
    e.label = label;
    // A field that is absent stays an empty string, which to_long refuses. "b 4 5 5" passes, while
    // "b 5 4 5" fails because the last record lies before the first.
    if (!valid_label(label) || !to_long(first, e.first) || !to_long(last, e.last) || !to_long(src, e.source_line) ||
        (fields >> extra) || e.first < 1 || e.last < e.first) {
      throw LessonError(where(file_name, n, "expected \"LABEL FIRST LAST SOURCE_LINE\", found \"" + line + "\""));
    }
    if (!labels.insert(e.label).second)
      throw LessonError(where(file_name, n, "frame \"" + e.label + "\" is listed twice"));
    index.frames.push_back(e);
  }
  return index;
}

FrameIndex FrameIndex::load(const std::filesystem::path& file) {
  std::string text;
  try {
    text = vpc::read_whole_file(file, vpc::kFrameIndexLimit);
  } catch (const vpc::HostFileError& e) {
    const bool missing = e.kind() == vpc::HostFileError::Kind::missing;
    throw LessonError(
        where(file.string(), 0, e.cause() + (missing ? " (build the lesson source with `lesson build`)" : "")));
  }
  return parse(text, file.string());
}

}  // namespace lesson
