// The progress record's text form: the kept fields, escaped, in one line.
#include "driver/progress.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/protocol.h"
#include "common/shared_block.h"
#include "driver/driver.h"

namespace lesson {
namespace {

// Turns a Progress into one line of text and back, and copies the kept fields from one block to
// another. The table in kept_fields() is shared by all three jobs: it settles which block fields
// take part, how a value is parsed and in which order fields enter a block. Reading splits the
// line at its separators first and unescapes the pieces afterwards, so an escaped ';' or ','
// inside a text cannot be taken for a real one. Bad input ends in an exception, with no partial
// result.
constexpr std::string_view kHeader = "lesson-progress/1";

// The fields a resume needs, in the order they are written: the learner
// fields of the table in common/protocol.h, then the rest.
struct Kept {
  std::string name;
  // Steers only the parsing in decode_progress; encode_progress goes by the type the block really
  // holds, so the two have to agree.
  Kind kind;
};

const std::vector<Kept>& kept_fields() {
  // Built on first use and not changed afterwards, so pointers to its entries stay valid.
  // decode_progress depends on that when it tells fields apart by address.
  static const std::vector<Kept> fields = [] {
    std::vector<Kept> f;
    for (const LearnerField& l : kLearnerFields) f.push_back({std::string(l.field), Kind::text});
    for (const Kept& k : {Kept{"subst", Kind::texts}, Kept{kDriverFrameField, Kind::number},
                          Kept{kDriverClosingField, Kind::number}, Kept{"pause_code", Kind::number},
                          Kept{"prompt_pos", Kind::text}, Kept{"quit_flag", Kind::number}})
      f.push_back(k);
    return f;
  }();
  return fields;
}

// Null means the name is not in the table, which decode_progress reports as an unknown field.
const Kept* kept(std::string_view name) {
  for (const Kept& k : kept_fields())
    if (name == k.name) return &k;
  return nullptr;
}

void escape(std::string& out, std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0x82 would be negative and give a bad index into hex.
    // As unsigned char it is above 0x7e and becomes %82: 0x82 >> 4 is 8, 0x82 & 15 is 2.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7e || c == '%' || c == ';' || c == '=' || c == ',') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The field name serves only the error message.
std::string unescape(std::string_view s, std::string_view field) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside s. For "%4" i + 2 is 2, which is not below the size 2, so hi
    // stays -1 and the escape is refused instead of reading past the end.
    const int hi = i + 2 < s.size() ? hex_digit(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? hex_digit(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) throw std::runtime_error("the progress record's " + std::string(field) + " has a bad % escape");
    out += static_cast<char>(hi * 16 + lo);
    // Now on the second digit; the loop's ++i moves on to the next character.
    i += 2;
  }
  return out;
}

// The web build's C++ library (libc++ 14) has no floating-point to_chars and
// from_chars; there the C library does the same work: the shortest "%g"
// form that reads back exactly, and strtof held to from_chars' grammar.
#if defined(__cpp_lib_to_chars)
bool read_float(std::string_view s, float& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up: from "1x" a 1 is read, but end stops at the x and the value is
  // refused.
  return ec == std::errc() && end == s.data() + s.size();
}
void append_float(std::string& out, float f) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  // to_chars writes no terminating zero, so the length comes from r.ptr.
  out.append(buf, r.ptr);
}
#else
bool read_float(std::string_view s, float& v) {
  if (s.find_first_of(" \t\n\r\f\v+xX") != std::string_view::npos) return false;
  // strtof needs a terminating zero, which a string_view does not promise.
  const std::string text(s);
  char* end = nullptr;
  v = std::strtof(text.c_str(), &end);
  return end == text.c_str() + text.size();
}
void append_float(std::string& out, float f) {
  char buf[32];
  // Tries one more digit until the text reads back as the same float: 1.5 gives "2" with one
  // digit, then "1.5" with two. Nine significant digits are enough for every finite float.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  out += buf;
}
#endif

float number(std::string_view s, std::string_view field) {
  float v = 0;
  // The empty check is needed for the strtof variant: with nothing to read, end equals the start
  // of the text, and an empty value would pass as 0.
  if (s.empty() || !read_float(s, v))
    throw std::runtime_error("the progress record's " + std::string(field) + " is not a number: \"" + std::string(s) +
                             "\"");
  return v;
}

}  // namespace

std::string encode_progress(const Progress& p) {
  std::string out(kHeader);
  out += ";lesson=";
  escape(out, p.lesson);
  out += ";frame=" + std::to_string(p.frame);
  for (const Kept& k : kept_fields()) {
    const vpc::Value* v = p.block.find(k.name);
    // A field the block lacks leaves no entry, so after decoding it is absent again rather than
    // empty.
    if (!v) continue;
    out += ';';
    out += k.name;
    out += '=';
    if (const float* f = std::get_if<float>(v)) {
      append_float(out, *f);
    } else if (const std::string* t = std::get_if<std::string>(v)) {
      escape(out, *t);
    } else if (const vpc::TextList* l = std::get_if<vpc::TextList>(v)) {
      for (size_t i = 0; i < l->size(); ++i) {
        if (i) out += ',';
        escape(out, (*l)[i]);
      }
    } else {
      // The text form has no notation for raw bytes, so a kept field holding them is a mistake in
      // the program, not in the input.
      throw std::logic_error(std::string("progress field ") + k.name + " holds bytes");
    }
  }
  return out;
}

Progress decode_progress(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t semi = text.find(';', start);
    // At least one piece is pushed even for an empty text, so parts[0] below exists.
    parts.push_back(text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  if (parts[0] != kHeader) throw std::runtime_error("not a progress record (it does not start with lesson-progress/1)");
  Progress p;
  bool have_lesson = false, have_frame = false;
  // Values wait here until the whole record has been accepted; the block is then filled in table
  // order, whatever order the text used.
  std::vector<std::pair<const Kept*, vpc::Value>> values;
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t eq = parts[i].find('=');
    if (eq == std::string_view::npos)
      throw std::runtime_error("the progress record has an entry without '=': \"" + std::string(parts[i]) + "\"");
    // Only the first '=' divides the entry; whatever follows it belongs to the value.
    const std::string_view name = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
    if (name == "lesson" || name == "frame") {
      bool& seen = name == "lesson" ? have_lesson : have_frame;
      if (seen) throw std::runtime_error("the progress record names " + std::string(name) + " twice");
      seen = true;
      if (name == "lesson") {
        p.lesson = unescape(value, name);
      } else {
        const float f = number(value, name);
        // A fraction is lost in the cast to long, so 1.5 becomes 1, differs from f and is refused.
        if (f < 0 || f != static_cast<float>(static_cast<long>(f)))
          throw std::runtime_error("the progress record's frame is not a frame number: \"" + std::string(value) + "\"");
        p.frame = static_cast<long>(f);
      }
      continue;
    }
    const Kept* k = kept(name);
    if (!k) throw std::runtime_error("the progress record has an unknown field \"" + std::string(name) + "\"");
    for (const auto& [seen, unused] : values)
      if (seen == k) throw std::runtime_error("the progress record names " + std::string(name) + " twice");
    if (k->kind == Kind::number) {
      values.emplace_back(k, number(value, name));
    } else if (k->kind == Kind::text) {
      values.emplace_back(k, unescape(value, name));
    } else {
      vpc::TextList list;
      for (size_t start = 0;;) {
        const size_t comma = value.find(',', start);
        // A comma of npos is passed on as the count, which takes the rest of the value. Empty
        // pieces are kept, so "a,,b" gives three texts and each keeps its slot.
        list.push_back(unescape(value.substr(start, comma == std::string_view::npos ? comma : comma - start), name));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      if (list.size() > kTextListSize)
        throw std::runtime_error("the progress record's " + std::string(name) + " has more than " +
                                 std::to_string(kTextListSize) + " texts");
      values.emplace_back(k, std::move(list));
    }
  }
  if (!have_lesson || !have_frame) throw std::runtime_error("the progress record lacks its lesson or its frame");
  for (const Kept& k : kept_fields())
    for (auto& [which, v] : values)
      if (which == &k) p.block.add(k.name, std::move(v));
  return p;
}

// Fields that from lacks keep the value they have in to.
void restore_progress_fields(const vpc::Block& from, vpc::Block& to) {
  for (const Kept& k : kept_fields())
    if (const vpc::Value* v = from.find(k.name)) to.set(k.name, *v);
}

}  // namespace lesson
