// The lesson source compiler: records, two-record splits, escapes, the frame index.
#include "tools/lesson_source.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "platform/cp437.h"
#include "platform/host_file.h"

namespace fs = std::filesystem;

namespace lesson {

namespace {

// The width of a record in bytes, and the basis of each length check here; the error messages
// spell out 40 and 80 as text and have to follow if it changes.
constexpr size_t kRecord = 40;

// Fills up with blanks, but would also silently cut a longer string, so the compiler checks
// lengths before it adds a record.
std::string pad(std::string s) {
  s.resize(kRecord, ' ');
  return s;
}

// Dropping "\r" lets a source with CRLF line ends compile like one with LF.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// Records are joined without separators, so record n starts at byte (n - 1) * 40.
std::string CompiledLesson::record_file() const {
  std::string out;
  for (const auto& r : records) out += r;
  return out;
}

long CompiledLesson::line_of(long n) const {
  if (n < 1 || n > static_cast<long>(record_lines.size())) return 0;
  return record_lines[static_cast<size_t>(n - 1)];
}

// Each turn of the loop appends exactly one byte, for an escape as for a plain character, so the
// size of the result is the number of columns the text takes in a record.
std::string decode_text(std::string_view utf8, const std::string& file_name, long line) {
  std::string out;
  size_t i = 0;
  auto fail = [&](const std::string& what) -> void { throw LessonError(where(file_name, line, what)); };
  while (i < utf8.size()) {
    const char c = utf8[i];
    if (c == '{') {
      if (i + 1 < utf8.size() && utf8[i + 1] == '{') {
        out += '{';
        i += 2;
        continue;
      }
      const size_t close = utf8.find('}', i);
      if (close == std::string_view::npos) fail("\"{\" without \"}\" (write {{ for a brace)");
      const std::string name(utf8.substr(i + 1, close - i - 1));
      int code = -1;
      if (name == "cyan" || name == "text") {
        code = 229;
      } else if (name == "magenta" || name == "yellow") {
        code = 230;
      } else if (name == "white" || name == "bright") {
        code = 231;
      } else if (name.size() > 1 && name[0] == 'c') {
        // The whole rest of the name must be a number from 0 to 255: {c65} gives 65, while {c6x}
        // stops before the end, {c256} is out of range, and both end as unknown escapes.
        int v = 0;
        auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), v);
        if (ec == std::errc() && p == name.data() + name.size() && v >= 0 && v <= 255) code = v;
      }
      if (code < 0)
        fail("unknown escape {" + name + "} (known: {cyan} {magenta} {white} {text} {yellow} {bright} {cN} {{)");
      out += static_cast<char>(code);
      i = close + 1;
      continue;
    }
    // Without the cast, bytes from 128 up would be negative where char is signed and be refused
    // here. A tab inside a line is refused too.
    if (static_cast<unsigned char>(c) < 32)
      fail("control character " + std::to_string(static_cast<int>(c)) + " in text (write {cN})");
    // Take one UTF-8 character.
    size_t len = 1;
    // The lead byte tells how many bytes the character takes; substr stops at the end of the text,
    // so a sequence cut short is not read past it.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0xF0)
      len = 4;
    else if (u >= 0xE0)
      len = 3;
    else if (u >= 0xC0)
      len = 2;
    size_t bad = 0;
    auto b = vpc::cp437::from_utf8(utf8.substr(i, len), &bad);
    if (!b || b->size() != 1)
      fail("the character \"" + std::string(utf8.substr(i, len)) + "\" has no code page 437 form");
    out += *b;
    i += len;
  }
  return out;
}

// The first record must end in a non-blank, because its trailing blanks are taken for padding when
// the two are joined. A line of up to 40 characters leaves the second record empty.
bool split_pair(const std::string& line, std::string& first, std::string& second) {
  const size_t n = line.size();
  if (n <= kRecord) {
    first = line;
    second.clear();
    return true;
  }
  if (n > 2 * kRecord) return false;
  // The lowest cut that still lets the rest fit in 40: with 50 characters the cut may fall from 40
  // down to 10, with 80 only at 40.
  const size_t lo = n - kRecord;
  // Before a blank, after a non-blank: the blank opens the second record and
  // survives the join.
  for (size_t k = kRecord; k >= lo && k > 0; --k) {
    if (line[k] == ' ' && line[k - 1] != ' ') {
      first = line.substr(0, k);
      second = line.substr(k);
      return true;
    }
  }
  // No blank in reach: cut inside a word, which joins back all the same.
  for (size_t k = kRecord; k >= lo && k > 0; --k) {
    if (line[k - 1] != ' ') {
      first = line.substr(0, k);
      second = line.substr(k);
      return true;
    }
  }
  // Each cut in reach has a blank before it, as in an 80-character line whose 40th character is a
  // blank.
  return false;
}

CompiledLesson compile_lesson_source(std::string_view utf8, const std::string& file_name) {
  CompiledLesson out;
  std::istringstream in{std::string(utf8)};
  std::string raw;
  long n = 0;
  bool pairs = false;
  // Points into a vector that may move when it grows, so it is taken again after each push_back.
  FrameEntry* frame = nullptr;
  std::unordered_set<std::string> labels;  // a search of the index per frame would make the build quadratic
  auto add = [&](const std::string& bytes, long line) {
    out.records.push_back(pad(bytes));
    out.record_lines.push_back(line);
    frame = &out.index.frames.back();
    frame->last = static_cast<long>(out.records.size());
  };
  // Blank lines wait until text follows in the same frame: those that end a
  // frame (before the next @frame) are layout of the source, not records.
  std::vector<long> blanks;
  // Uses the mode in force at the time of the call, so it has to run before pairs changes: two
  // blank lines under @pairs, then @single, give four blank records.
  auto flush_blanks = [&] {
    for (long line : blanks) {
      add("", line);
      if (pairs) add("", line);
    }
    blanks.clear();
  };
  // Runs before the next frame is pushed, while frame still points at the one that ends.
  auto close_frame = [&] {
    blanks.clear();
    if (frame && frame->last < frame->first)
      throw LessonError(where(file_name, frame->source_line, "frame \"" + frame->label + "\" has no records"));
  };
  while (std::getline(in, raw)) {
    ++n;
    if (n == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    std::string line = rtrim(raw);
    // Skipped before anything else looks at the line, so a comment between blank lines neither
    // releases nor drops them.
    if (line.rfind("@#", 0) == 0) continue;
    if (line.rfind("@@", 0) != 0 && !line.empty() && line[0] == '@') {
      std::istringstream words(line.substr(1));
      std::string word, arg, extra;
      words >> word >> arg >> extra;
      if (word == "frame") {
        if (!valid_label(arg) || !extra.empty())
          throw LessonError(where(file_name, n, "@frame needs one label of letters, digits, - and _"));
        if (!labels.insert(arg).second)
          throw LessonError(where(file_name, n, "frame \"" + arg + "\" is defined twice"));
        close_frame();
        FrameEntry e;
        e.label = arg;
        // Record numbers start at 1, and last = first - 1 marks a frame still empty: after 12
        // records first is 13 and last 12, and the first add makes last 13.
        e.first = static_cast<long>(out.records.size()) + 1;
        e.last = e.first - 1;
        e.source_line = n;
        out.index.frames.push_back(e);
        frame = &out.index.frames.back();
        pairs = false;
      } else if ((word == "pairs" || word == "single") && arg.empty()) {
        flush_blanks();
        pairs = word == "pairs";
      } else {
        throw LessonError(
            where(file_name, n, "unknown directive \"" + line + "\" (known: @frame, @pairs, @single, @#, @@)"));
      }
      continue;
    }
    if (!frame) {
      if (line.empty()) continue;
      throw LessonError(where(file_name, n, "text before the first @frame"));
    }
    if (line.empty()) {
      blanks.push_back(n);
      continue;
    }
    flush_blanks();
    if (line.rfind("@@", 0) == 0) line.erase(0, 1);
    // Decoded before it is measured, so {cyan} counts as one character against the limits, not
    // six.
    const std::string text = decode_text(line, file_name, n);
    if (!text.empty() && text[0] == '>') {
      if (text.size() > kRecord)
        throw LessonError(
            where(file_name, n,
                  "an end marker line holds one record: " + std::to_string(text.size()) + " characters, at most 40"));
      add(text, n);
    } else if (pairs) {
      std::string a, b;
      if (text.size() > 2 * kRecord)
        throw LessonError(
            where(file_name, n,
                  "the line has " + std::to_string(text.size()) + " characters; a two-record line holds at most 80"));
      if (!split_pair(text, a, b))
        throw LessonError(where(file_name, n,
                                "the line cannot be split into two records that join back into it (the cut would leave "
                                "a blank at the end of the first record)"));
      // Both halves carry the same source line, so line_of leads back to it from either record.
      add(a, n);
      add(b, n);
    } else {
      if (text.size() > kRecord)
        throw LessonError(where(file_name, n,
                                "the line has " + std::to_string(text.size()) +
                                    " characters; a record holds 40 (use @pairs for lines up to 80)"));
      add(text, n);
    }
  }
  // No @frame follows the last frame, so its check for records happens here.
  close_frame();
  if (out.index.frames.empty()) throw LessonError(where(file_name, 0, "the source has no @frame"));
  return out;
}

CompiledLesson compile_lesson_file(const fs::path& source) {
  std::string text;
  try {
    text = vpc::read_whole_file(source, vpc::kSourceLimit);
  } catch (const vpc::HostFileError& e) {
    // Turned into a LessonError so that callers meet one error type for an unreadable source and a
    // faulty one.
    throw LessonError(where(source.string(), 0, e.cause()));
  }
  return compile_lesson_source(text, source.string());
}

namespace {

// A bare file name has an empty parent path; "." makes it the current folder.
fs::path folder_of(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// The files of the lesson folder a built file sits in, which a build must
// never replace: its script and every file the script names.
std::vector<vpc::NamedFile> lesson_inputs(const fs::path& folder) {
  const fs::path script = folder / kScriptFile;
  std::error_code ec;
  if (!fs::exists(script, ec)) return {};
  try {
    return lesson_files(folder, load_lesson_script(script.string()), false);
  } catch (const std::exception&) {
    // A script that does not load names no more inputs; the script itself stays safe.
    return {{script, "the lesson script"}};
  }
}

}  // namespace

CompiledLesson build_lesson_file(const fs::path& source, const fs::path& record_file) {
  fs::path index = record_file;
  index.replace_extension(".idx");
  // Every refusal comes before the first byte is written.
  std::vector<vpc::NamedFile> inputs = lesson_inputs(folder_of(record_file));
  // Added by itself, since the script need not name this source or may not exist.
  inputs.push_back({source, "the source " + source.string()});
  vpc::refuse_clobbering({{record_file, "the built record file"}, {index, "its frame index"}}, inputs);
  vpc::check_replaceable(record_file);
  vpc::check_replaceable(index);
  // Compiled in full before the writes, so a faulty source leaves the old built files as they
  // were.
  CompiledLesson lesson = compile_lesson_file(source);
  const std::string records = lesson.record_file();
  if (records.size() > vpc::kRecordFileLimit)
    throw LessonError(where(source.string(), 0,
                            "builds a record file of " + std::to_string(records.size()) + " bytes; the programs open " +
                                std::to_string(vpc::kRecordFileLimit) + " bytes at most"));
  // The two writes are separate: if the second fails, a new record file may stand beside an old
  // index. bring_up_to_date compares both files, so it finds such a mismatch and builds again.
  vpc::write_whole_file(record_file, records);
  vpc::write_whole_file(index, lesson.index.to_text());
  return lesson;
}

}  // namespace lesson
