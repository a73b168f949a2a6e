// Reading the TOML lesson script into frames, parameters and learner questions.
#include "driver/lesson_script.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "common/protocol.h"
#include "driver/lesson_error.h"
#include "modules/registry.h"
#include "platform/cp437.h"
#include "platform/host_file.h"

namespace lesson {

// Labels can be missing only where the module allows it, so the fallback combines position and
// module. The index counts from 0 and is shown from 1: index 0 with module persona gives "#1
// persona".
std::string ScriptFrame::name(size_t index) const {
  if (!label.empty()) return label;
  std::string s = "#";
  s += std::to_string(index + 1);
  s += ' ';
  s += module;
  return s;
}

namespace {

// The TOML library (3.3) classifies characters by tables that, for some
// non-ASCII characters, run into "unreachable" code wherever it looks for
// blanks, inside texts too. So it never sees a non-ASCII character: each
// distinct one stands in the text it parses as a private-use character of
// plane 15 (U+F0000 + its number here), which those tables take at once, and
// every text taken out of the parsed script is turned back.
class NonAsciiMask {
 public:
  // Malformed UTF-8 is refused here, with its line, before the library sees it.
  NonAsciiMask(std::string_view text, const std::string& file_name) {
    long line = 1;
    for (size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '\n') ++line;
      if (c < 0x80) {
        masked_ += static_cast<char>(c);
        ++i;
        continue;
      }
      // The lead byte gives the length of the sequence. A continuation byte in this place
      // (0x80..0xBF) gets length 0, which makes ok false and ends in the error below. For C3 A9
      // the length is 2 and cp becomes 3 << 6 | 0x29 = 0xE9.
      const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
      char32_t cp = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : c & 0x1F;
      bool ok = n != 0 && i + n <= text.size();
      for (size_t k = 1; ok && k < n; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        ok = (cc & 0xC0) == 0x80;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // The smallest code point that needs this many bytes. A longer spelling than necessary is
      // refused by it: C0 AF would decode to 0x2F, which is below 0x80.
      const char32_t least = n == 4 ? 0x10000 : n == 3 ? 0x800 : 0x80;
      if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        throw LessonError(where(file_name, line, "the script is not UTF-8 text (byte " + std::to_string(i + 1) + ")"));
      i += n;
      if (cp == 0xFEFF && masked_.empty()) {  // a byte order mark, which the library skips
        vpc::cp437::append_utf8(masked_, cp);
        continue;
      }
      // A character seen before keeps its first number and a new one gets the next, which is also
      // its position in chars_. The first distinct character is therefore written as U+F0000, the
      // second as U+F0001.
      auto [it, added] = number_.try_emplace(cp, static_cast<char32_t>(chars_.size()));
      if (added) {
        if (chars_.size() >= kRoom)
          throw LessonError(where(file_name, line, "the script uses more different characters than a lesson can"));
        chars_.push_back(cp);
      }
      vpc::cp437::append_utf8(masked_, kFirst + it->second);
    }
  }

  // Line breaks stay where they were, so line numbers from the parser fit the author's file. Byte
  // positions do not: a two-byte character takes four bytes here.
  const std::string& masked() const { return masked_; }

  // A text of the parsed script (valid UTF-8, as the library gives it) with its characters turned back.
  std::string unmask(std::string_view utf8) const {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c == 0xF3 && i + 3 < utf8.size()) {  // U+C0000..U+FFFFF: the first byte of plane 15
        const char32_t cp = (char32_t{c} & 0x07) << 18 | (char32_t{static_cast<unsigned char>(utf8[i + 1])} & 0x3F) << 12 |
                            (char32_t{static_cast<unsigned char>(utf8[i + 2])} & 0x3F) << 6 |
                            (char32_t{static_cast<unsigned char>(utf8[i + 3])} & 0x3F);
        // A plane 15 character beyond the numbers given out is copied as it is, byte by byte; the
        // test also keeps the index inside chars_.
        if (cp >= kFirst && cp - kFirst < chars_.size()) {
          vpc::cp437::append_utf8(out, chars_[cp - kFirst]);
          i += 3;
          continue;
        }
      }
      out += static_cast<char>(c);
    }
    return out;
  }

 private:
  static constexpr char32_t kFirst = 0xF0000;
  static constexpr size_t kRoom = 0xFFFE;  // plane 15's private-use characters
  std::string masked_;
  // chars_ and number_ are the two directions of one mapping: chars_[n] is the character with
  // number n, and number_ finds n for a character. They must grow together, or unmask would return
  // the wrong characters.
  std::vector<char32_t> chars_;
  std::unordered_map<char32_t, char32_t> number_;
};

// Typed access to the nodes of the parsed script. Each getter returns a checked value or throws
// with the line of the node, so callers need no error path of their own. It holds references only:
// the file name and the mask must outlive it.
struct Reader {
  const std::string& file;
  const NonAsciiMask& mask;

  // Marked noreturn because text, number and flag end in a call to it without a return statement
  // after it.
  [[noreturn]] void error(const toml::node& n, const std::string& what) const {
    throw LessonError(where(file, static_cast<long>(n.source().begin.line), what));
  }

  // Accepts a whole number as well, so layout = 1 reads the same as layout = "1". The result is in
  // code page 437, one byte for each character, which is why callers can compare size() with a
  // number of screen cells.
  std::string text(const toml::node& n, const std::string& key) const {
    std::string utf8;
    if (auto s = n.value<std::string>()) {
      utf8 = mask.unmask(*s);
    } else if (n.is_integer()) {
      utf8 = std::to_string(*n.value<int64_t>());
    } else {
      error(n, key + " must be a text");
    }
    size_t bad = 0;
    auto bytes = vpc::cp437::from_utf8(utf8, &bad);
    if (!bytes) error(n, key + ": the character at byte " + std::to_string(bad + 1) + " has no code page 437 form");
    return *bytes;
  }

  // value_exact keeps the types apart, so a quoted number or a boolean is an error and not
  // converted. Every whole number in the permitted range fits a float exactly.
  float number(const toml::node& n, const std::string& key) const {
    double v = 0;
    if (auto i = n.value_exact<int64_t>()) {
      v = static_cast<double>(*i);
    } else if (auto d = n.value_exact<double>()) {
      v = *d;
    } else {
      error(n, key + " must be a number");
    }
    // TOML can write nan and inf. A nan would pass both comparisons, since each is false for it,
    // so isfinite has to be asked as well.
    if (!std::isfinite(v) || v < -32768.0 || v > 32767.0) error(n, key + " must lie within -32768..32767");
    return static_cast<float>(v);
  }

  bool flag(const toml::node& n, const std::string& key) const {
    if (auto b = n.value_exact<bool>()) return *b;
    error(n, key + " must be true or false");
  }
};

// Serves both the script's defaults and the settings of a single frame, depending on which
// FrameParams it is given. False means only that the key is not one of these, and the caller goes
// on to its next branch; a known key with a bad value throws.
bool param(const Reader& r, const std::string& key, const toml::node& v, FrameParams& p) {
  static const std::pair<const char*, float FrameParams::*> fields[] = {
      {"default_pause", &FrameParams::default_pause},   {"status_index", &FrameParams::status_index},
      {"pause_add_a", &FrameParams::pause_add_a},       {"pause_add_b", &FrameParams::pause_add_b},
      {"sheet_frame_fg", &FrameParams::sheet_frame_fg}, {"sheet_colour_b", &FrameParams::sheet_colour_b},
      {"sheet_colour_c", &FrameParams::sheet_colour_c},
  };
  for (const auto& [name, member] : fields) {
    if (key == name) {
      p.*member = r.number(v, key);
      return true;
    }
  }
  return false;
}

// The lesson's own files are named by the script and read beside it: a plain
// file name, so that a script can never reach outside its lesson folder.
std::string file_name_in_folder(const Reader& r, const toml::node& v, const std::string& key) {
  const std::string name = r.text(v, key);
  // Both slashes are refused whatever the host uses, and the colon because "C:lesson.src" names a
  // drive without any slash. An empty text is refused too: an optional file is omitted by leaving
  // out its key.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
    r.error(v, key + " must be a file name in the lesson folder (no folders, no drive), not \"" + name + "\"");
  return name;
}

// The TOML library (3.3) classifies some non-ASCII characters by a table
// that runs into "unreachable" code: outside a text or a comment, and right
// after a line-ending backslash in a multi-line text. Neither place may hold
// such a character in valid TOML anyway, so they are refused here, in words,
// before the library sees them.
void refuse_what_the_toml_reader_cannot_classify(std::string_view t, const std::string& file_name) {
  // The scan follows just enough of TOML to know whether a byte lies in a text or a comment. Basic
  // texts have backslash escapes and literal ones do not, and the tripled quotes may span lines,
  // so each kind needs its own state.
  enum class In { code, comment, basic, literal, ml_basic, ml_literal } in = In::code;
  long line = 1;
  auto starts = [&](size_t i, const char* three) { return t.substr(i, 3) == three; };
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\n') ++line;
    switch (in) {
      case In::code:
        if (static_cast<unsigned char>(c) >= 0x80)
          throw LessonError(
              where(file_name, line,
                    "a character that is not ASCII outside a text or a comment (byte " + std::to_string(i + 1) + ")"));
        if (c == '#') in = In::comment;
        // Three quotes are tried first, since one quote is the beginning of three. Adding 2 here
        // and 1 in the loop header steps over all of them.
        if (c == '"') in = starts(i, "\"\"\"") ? (i += 2, In::ml_basic) : In::basic;
        if (c == '\'') in = starts(i, "'''") ? (i += 2, In::ml_literal) : In::literal;
        break;
      case In::comment:
        if (c == '\n') in = In::code;
        break;
      case In::basic:
        // Skips the escaped character, so that the quote in \" does not end the text. Here c is
        // still the backslash, and the next test does not fire.
        if (c == '\\') ++i;
        // A line break ends an unclosed text, so one missing quote does not turn the rest of the
        // script inside out. The missing quote itself is left to toml::parse.
        if (c == '"' || c == '\n') in = In::code;
        break;
      case In::literal:
        if (c == '\'' || c == '\n') in = In::code;
        break;
      case In::ml_basic:
        if (c == '\\') {
          size_t k = i + 1;
          while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
          // Only blanks stand between the backslash and the line end, so TOML drops all white
          // space up to the next visible character, across several lines if need be. The loop does
          // the same and keeps the line count right for the message.
          if (k < t.size() && (t[k] == '\n' || t[k] == '\r')) {
            while (k < t.size() && (t[k] == ' ' || t[k] == '\t' || t[k] == '\n' || t[k] == '\r')) {
              if (t[k] == '\n') ++line;
              ++k;
            }
            if (k < t.size() && static_cast<unsigned char>(t[k]) >= 0x80)
              throw LessonError(where(file_name, line,
                                      "a line-ending backslash in a multi-line text is followed by a character that "
                                      "is not ASCII; put the character on the line of the backslash"));
            // Steps back by one because the loop header adds one: the character at k is then
            // examined normally and may be the closing quotes.
            i = k - 1;
          } else {
            ++i;
          }
        } else if (starts(i, "\"\"\"")) {
          i += 2;
          in = In::code;
        }
        break;
      case In::ml_literal:
        if (starts(i, "'''")) {
          i += 2;
          in = In::code;
        }
        break;
    }
  }
}

}  // namespace

// Works in stages: scan and mask the text, parse it, read the top-level settings, then the learner
// questions, then the frames. The first fault found ends it with a LessonError, so a returned
// script has passed all the checks here. Whether its labels exist in the lesson source is left to
// resolve_labels.
LessonScript parse_lesson_script(std::string_view toml_text, const std::string& file_name) {
  // Must see the author's text and not the masked one, because its messages give byte positions in
  // the file.
  refuse_what_the_toml_reader_cannot_classify(toml_text, file_name);
  const NonAsciiMask mask(toml_text, file_name);
  toml::table root;
  try {
    root = toml::parse(mask.masked(), file_name);
  } catch (const toml::parse_error& e) {
    throw LessonError(where(file_name, static_cast<long>(e.source().begin.line), mask.unmask(e.description())));
  }
  Reader r{file_name, mask};
  LessonScript s;
  s.file_name = file_name;
  FrameParams defaults;
  // The loop below only remembers where these arrays are, and they are read after it. Every
  // default is known by then, even one that the table yields after the frames. Both point into
  // root, which must stay alive and unchanged.
  const toml::array* frames = nullptr;
  const toml::array* learner = nullptr;
  for (auto&& [k, v] : root) {
    const std::string key = mask.unmask(k.str());
    if (key == "title") {
      s.title = r.text(v, key);
    } else if (key == "source") {
      s.source = file_name_in_folder(r, v, key);
    } else if (key == "help_source") {
      s.help_source = file_name_in_folder(r, v, key);
    } else if (key == "logo") {
      s.logo = file_name_in_folder(r, v, key);
    } else if (key == "prompt_text") {
      s.prompt_text = r.text(v, key);
      if (s.prompt_text.size() > 2)
        r.error(v, "prompt_text has room for two cells on row 25, not " + std::to_string(s.prompt_text.size()));
    } else if (key == "data_drive") {
      s.data_drive = r.text(v, key);
      // The cast matters: code page 437 bytes from 0x80 up can be negative as char, and isalpha is
      // undefined for such values.
      if (s.data_drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(s.data_drive[0])))
        r.error(v, "data_drive must be one drive letter, without the colon");
    } else if (key == "mono") {
      s.mono = r.flag(v, key);
    } else if (key == "display_flag2") {
      s.display_flag2 = r.flag(v, key);
    } else if (key == "status_text") {
      const toml::array* a = v.as_array();
      if (!a) r.error(v, "status_text must be a list of texts");
      if (a->size() > 10) r.error(v, "status_text holds at most ten texts (0 to 9)");
      for (size_t i = 0; i < a->size(); ++i) s.status_text[i] = r.text(*a->get(i), "status_text");
    } else if (key == "subst") {
      const toml::array* a = v.as_array();
      if (!a) r.error(v, "subst must be a list of texts");
      if (a->size() > 2) r.error(v, "subst sets slots 0 and 1 only; the learner's data fills 2 to 9");
      for (size_t i = 0; i < a->size(); ++i) s.subst01[i] = r.text(*a->get(i), "subst");
    } else if (param(r, key, v, defaults)) {
    } else if (key == "frame") {
      // as_array gives null for a single [frame] table, which is the likely slip here. An empty
      // list passes and is refused further down.
      frames = v.as_array();
      if (!frames) r.error(v, "frame must be written as [[frame]] tables");
    } else if (key == "learner") {
      learner = v.as_array();
      if (!learner) r.error(v, "learner must be written as [[learner]] tables");
    } else {
      r.error(v, "unknown setting \"" + key + "\"");
    }
  }

  if (learner) {
    std::set<std::string> seen;
    for (const toml::node& n : *learner) {
      const toml::table* t = n.as_table();
      if (!t) r.error(n, "each [[learner]] entry must be a table");
      LearnerQuestion q;
      q.line = static_cast<long>(n.source().begin.line);
      // Keeps the author's spelling for messages, such as "a", while q.field takes the block's
      // name for it, such as learner_a.
      std::string field;
      for (auto&& [k, v] : *t) {
        const std::string key = mask.unmask(k.str());
        if (key == "field") {
          field = r.text(v, key);
          const LearnerField* f = learner_field_by_key(field);
          if (!f) r.error(v, "field must be one of " + learner_keys() + ", not \"" + field + "\"");
          q.field = f->field;
        } else if (key == "prompt") {
          q.prompt = r.text(v, key);
        } else if (key == "max") {
          // The cast drops a fraction before the range is tested, so 0.5 becomes 0 and is refused.
          q.max_length = static_cast<int>(r.number(v, key));
          if (q.max_length < 1 || q.max_length > 36) r.error(v, "max must lie within 1..36");
        } else if (key == "choices") {
          q.choices = r.text(v, key);
          // Stored in upper case: "mf" becomes "MF", and check_learner_data compares against that
          // form.
          for (char& c : q.choices) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
          r.error(v, "unknown learner setting \"" + key + "\"");
        }
      }
      // What is missing can be told only after all keys of the entry have been read, so these
      // checks stand after the loop and name the line of the entry.
      if (q.field.empty()) r.error(n, "a [[learner]] entry needs field = \"a\" .. \"f\" or \"sex\"");
      if (!seen.insert(q.field).second) r.error(n, "learner field " + field + " is asked twice");
      if (q.prompt.size() > 36) r.error(n, "learner prompt is longer than 36 characters");
      s.learner.push_back(q);
    }
  }

  if (!frames || frames->empty()) throw LessonError(where(file_name, 0, "the script lists no [[frame]]"));
  std::set<std::string> labels;
  bool have_closing = false;
  for (const toml::node& n : *frames) {
    const toml::table* t = n.as_table();
    if (!t) r.error(n, "each [[frame]] entry must be a table");
    ScriptFrame f;
    // Must come before the keys are read: each parameter the frame sets then replaces the default,
    // and the others keep it.
    f.params = defaults;
    f.line = static_cast<long>(n.source().begin.line);
    for (auto&& [k, v] : *t) {
      const std::string key = mask.unmask(k.str());
      if (key == "label") {
        f.label = r.text(v, key);
        if (!valid_label(f.label)) r.error(v, "\"" + f.label + "\" is not a frame label (letters, digits, - and _)");
      } else if (key == "module") {
        f.module = r.text(v, key);
        if (!find_module(f.module))
          r.error(v, "unknown module \"" + f.module + "\" (the modules are " + module_list() + ")");
      } else if (key == "layout") {
        f.layout = r.text(v, key);
      } else if (key == "args") {
        const toml::array* a = v.as_array();
        if (!a || a->size() > 5) r.error(v, "args must be a list of at most five texts (frame_arg1..frame_arg5)");
        for (size_t i = 0; i < a->size(); ++i) f.args[i] = r.text(*a->get(i), "args");
      } else if (key.size() == 4 && key.rfind("arg", 0) == 0 && key[3] >= '1' && key[3] <= '5') {
        // The digit gives the slot, so "arg5" fills args[4]. The key "args" is also four
        // characters long, but its last one is no digit.
        f.args[static_cast<size_t>(key[3] - '1')] = r.text(v, key);
      } else if (param(r, key, v, f.params)) {
      } else if (key == "closing") {
        f.closing = r.flag(v, key);
      } else if (key == "note") {
        // Read only to check that it is a text; the value is not kept.
        r.text(v, key);
      } else {
        r.error(v, "unknown frame setting \"" + key + "\"");
      }
    }
    if (f.module.empty()) r.error(n, "the frame needs a module");
    // find_module cannot give null here: an empty module was refused just above, and an unknown
    // one when its key was read.
    if (find_module(f.module)->reads_lesson_file && f.label.empty())
      r.error(n, "a " + f.module + " frame needs the label of its frame in the lesson source");
    if (f.closing) {
      if (have_closing) r.error(n, "only one frame can be the closing frame");
      have_closing = true;
      // Taken before push_back, when the size is still the index this frame is about to get.
      s.closing = s.frames.size();
    }
    s.frames.push_back(f);
  }
  if (!have_closing) s.closing = s.frames.size() - 1;
  // If the marked frame is not the last, closing + 1 is a valid index, and the message points at
  // the first frame that follows it.
  if (s.closing + 1 != s.frames.size())
    throw LessonError(where(file_name, s.frames[s.closing + 1].line,
                            "frames after the closing frame could never be shown; the closing frame must be the last"));
  return s;
}

// The path doubles as the file name in all messages. A file that cannot be read becomes a
// LessonError too, without a line number, so callers have one kind of error to handle.
LessonScript load_lesson_script(const std::string& path) {
  std::string text;
  try {
    text = vpc::read_whole_file(path, vpc::kLessonScriptLimit);
  } catch (const vpc::HostFileError& e) {
    throw LessonError(where(path, 0, e.cause()));
  }
  return parse_lesson_script(text, path);
}

// The keys are the block's field names, as in LearnerQuestion::field. A field that the script does
// not ask for matches no question and passes unchecked. Texts are in code page 437 and become
// UTF-8 only for the message.
void check_learner_data(const LessonScript& script, const std::map<std::string, std::string>& learner) {
  for (const auto& [field, text] : learner) {
    for (const LearnerQuestion& q : script.learner) {
      if (q.field != field) continue;
      const std::string shown = vpc::cp437::to_utf8(text);
      // With choices, the answer must be exactly one of the stored letters: for "MF", "m" and an
      // empty text are both refused, and max plays no part.
      if (!q.choices.empty() && (text.size() != 1 || q.choices.find(text[0]) == std::string::npos))
        throw LessonError(where(script.file_name, q.line,
                                field + " \"" + shown + "\" is not one of the answers the sign-in takes (" +
                                    vpc::cp437::to_utf8(q.choices) + ")"));
      if (q.choices.empty() && text.size() > static_cast<size_t>(q.max_length))
        throw LessonError(where(script.file_name, q.line,
                                field + " \"" + shown + "\" has " + std::to_string(text.size()) +
                                    " characters; this lesson's sign-in takes at most " +
                                    std::to_string(q.max_length)));
    }
  }
}

// Stops at the first label that the index lacks. Frames without a label are passed over, because
// parsing has already made sure that their module can do without one.
void resolve_labels(const LessonScript& script, const FrameIndex& index) {
  for (const auto& f : script.frames) {
    if (!f.label.empty() && !index.find(f.label))
      throw LessonError(where(script.file_name, f.line,
                              "frame label \"" + f.label + "\" is not a frame of the lesson source " + script.source));
  }
}

}  // namespace lesson
