// The key-script notation and the headless front end that types from it.
#include "platform/key_script.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/cp437.h"
#include "platform/error.h"

namespace vpc {
namespace {

struct Named {
  const char* name;
  Key key;
};

// Used in both directions: named_key goes from name to key, key_to_script from key to name. Each
// pair is code, then scan; an extended key has code 0. Names match exactly, case included, and the
// first entry found wins, so a second name for a key would be read but not written.
constexpr Named kNames[] = {
    {"Space", {32, 0}},
    {"Enter", {13, 0}},
    {"Tab", {9, 0}},
    {"Backspace", {8, 0}},
    {"Esc", {27, 0}},
    {"F1", {0, scan::F1}},
    {"F2", {0, scan::F2}},
    {"F3", {0, scan::F3}},
    {"F4", {0, scan::F4}},
    {"F5", {0, scan::F5}},
    {"F6", {0, scan::F6}},
    {"F7", {0, scan::F7}},
    {"F8", {0, scan::F8}},
    {"F9", {0, scan::F9}},
    {"F10", {0, scan::F10}},
    {"Left", {0, scan::Left}},
    {"Right", {0, scan::Right}},
    {"Up", {0, scan::Up}},
    {"Down", {0, scan::Down}},
    {"Home", {0, scan::Home}},
    {"End", {0, scan::End}},
    {"PgUp", {0, scan::PgUp}},
    {"PgDn", {0, scan::PgDn}},
    {"Ins", {0, scan::Ins}},
    {"Del", {0, scan::Del}},
};

// Takes the text between the braces: a table name, the brace itself, or "code N" or "scan N" with
// a decimal N up to 255. Anything else gives nullopt, which parse_line reports as an unknown key
// name.
std::optional<Key> named_key(std::string_view name) {
  for (const auto& n : kNames)
    if (name == n.name) return n.key;
  if (name == "{") return Key::ch('{');
  auto number = [&](std::string_view prefix) -> std::optional<int> {
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string digits(name.substr(prefix.size()));
    // Digits only, and three at most, so stoi can neither throw nor overflow. A value such as 999
    // gets past this and is stopped by the range check.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    int v = std::stoi(digits);
    if (v < 0 || v > 255) return std::nullopt;
    return v;
  };
  if (auto v = number("code ")) {
    // Code 0 is the mark of an extended key, so it cannot stand for a character.
    if (*v == 0) return std::nullopt;
    return Key::ch(static_cast<uint8_t>(*v));
  }
  if (auto v = number("scan ")) return Key::ext(static_cast<uint8_t>(*v));
  return std::nullopt;
}

// The keys of one line (no comment rule here: a state file's "#" is a key).
// where() names the place for an error; ahead carries {ahead} across lines.
template <typename Where>
void parse_line(std::string_view line, bool& ahead, std::vector<ScriptKey>& out, Where where) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '{') {
      // "{{}" is the brace itself; any other name runs to the first "}".
      const size_t close = line.substr(i + 1, 2) == "{}" ? i + 2 : line.find('}', i + 1);
      if (close == std::string_view::npos) throw std::invalid_argument(where() + "a \"{\" without its \"}\"");
      // For "{Enter}" at i = 0, close is 6, the name is the 5 characters from 1, and reading goes
      // on at 7. For "{{}" close is 2 and the name is "{".
      std::string_view name = line.substr(i + 1, close - i - 1);
      // The two markers type no key; they only switch the flag that is stored with the keys after
      // them. One bool cannot count depth, so nesting is refused.
      if (name == "ahead") {
        if (ahead) throw std::invalid_argument(where() + "{ahead} inside {ahead}");
        ahead = true;
      } else if (name == "/ahead") {
        if (!ahead) throw std::invalid_argument(where() + "{/ahead} without {ahead}");
        ahead = false;
      } else if (auto k = named_key(name)) {
        out.push_back({*k, ahead});
      } else {
        throw std::invalid_argument(where() + "unknown key name {" + std::string(name) + "}");
      }
      i = close + 1;
      continue;
    }
    // One UTF-8 character.
    size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) {
      // A stray tab or control byte would type a key nobody sees in the script.
      // A NUL is no key at all: a character 0 would read as half an extended key.
      throw std::invalid_argument(where() + "control character " + std::to_string(c) +
                                  (c == 0 ? " (a NUL byte types no key; remove it)"
                                          : " (write {code " + std::to_string(c) + "} or a key name)"));
    }
    // The first byte tells the length of the sequence: 0xC3, which starts an "é", gives 2. The
    // substr below clips a sequence cut short by the end of the line.
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    auto bytes = cp437::from_utf8(line.substr(i, len));
    // The character must become exactly one byte, and not 0, since a key with code 0 would read as
    // an extended one.
    if (!bytes || bytes->size() != 1 || (*bytes)[0] == 0) {
      throw std::invalid_argument(where() + "character \"" + std::string(line.substr(i, len)) +
                                  "\" is not a key of code page 437");
    }
    out.push_back({Key::ch(static_cast<uint8_t>((*bytes)[0])), ahead});
    i += len;
  }
}

}  // namespace

// Line ends type nothing, so Enter has to be written as {Enter}. The ahead flag lives outside the
// loop, which lets one {ahead} block run over several lines.
std::vector<ScriptKey> parse_key_script(std::string_view text, const std::string& source_name) {
  std::vector<ScriptKey> out;
  bool ahead = false;
  int line_no = 0;
  size_t pos = 0;
  // Editors that mark a file as UTF-8 put a byte order mark first; it is no key.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Without this, each line of a file with CRLF line ends would fail in parse_line on the
    // control character 13.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Counted before comments are skipped, so the number in an error is the line's real place in
    // the text.
    ++line_no;
    pos = end + 1;
    // Only a "#" in the first column starts a comment; further on it is a key. To type one at the
    // start of a line, write {code 35}.
    if (!line.empty() && line[0] == '#') continue;
    parse_line(line, ahead, out, [&] { return source_name + ":" + std::to_string(line_no) + ": "; });
    if (end == text.size()) break;
  }
  if (ahead) throw std::invalid_argument(source_name + ": {ahead} is not closed");
  return out;
}

// Writes a key in the notation that parse_line reads. A plain "{" would open a name, so it is
// escaped, and a space stays a space although the table has a name for it. Control codes, which
// parse_line refuses as raw bytes, get a name or a number: 13 gives {Enter}, 7 gives {code 7}.
std::string key_to_script(Key key) {
  if (key.extended()) {
    for (const auto& n : kNames)
      if (n.key == key) return std::string("{") + n.name + "}";
    return "{scan " + std::to_string(key.scan) + "}";
  }
  if (key.code == '{') return "{{}";
  if (key.code == ' ') return " ";
  if (key.code < 32 || key.code == 127) {
    for (const auto& n : kNames)
      if (n.key == key) return std::string("{") + n.name + "}";
    return "{code " + std::to_string(key.code) + "}";
  }
  return cp437::to_utf8(std::string(1, static_cast<char>(key.code)));
}

std::optional<Key> key_from_script(std::string_view text) {
  try {
    std::vector<ScriptKey> keys;
    bool ahead = false;
    parse_line(text, ahead, keys, [] { return std::string(); });
    // Both ahead tests are needed: "x{ahead}" leaves the flag set, while "{ahead}x{/ahead}" clears
    // it again but marks the key. Empty text and two keys fail on the count.
    if (keys.size() != 1 || ahead || keys[0].ahead) return std::nullopt;
    return keys[0].key;
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

ScriptFrontEnd::ScriptFrontEnd(std::vector<ScriptKey> keys, bool real_time)
    : keys_(std::move(keys)), real_time_(real_time) {}

// Types the run of ahead keys at next_ and stops at the first ordinary key, which is left for wait
// to hand out.
void ScriptFrontEnd::type_ahead(Keyboard& keyboard) {
  while (next_ < keys_.size() && keys_[next_].ahead) keyboard.type(keys_[next_++].key);
}

void ScriptFrontEnd::start(Keyboard& keyboard) { type_ahead(keyboard); }

// Types nothing: keys leave the script only through start and wait.
void ScriptFrontEnd::poll(Keyboard& keyboard) { (void)keyboard; }

// Hands out one ordinary key per call and types the ahead keys that follow it. With
// "a{ahead}bc{/ahead}d" the first call returns a and puts b and c in the keyboard; the next
// returns d.
std::optional<Key> ScriptFrontEnd::wait(Keyboard& keyboard, const Screen& screen) {
  // Counted, and the screen shown to on_wait, before the script can run out, so the wait that
  // throws KeysExhausted is included.
  ++waits_;
  if (on_wait) on_wait(screen);
  if (next_ < keys_.size() && keys_[next_].ahead) {
    type_ahead(keyboard);  // a script whose start() was not called
    return std::nullopt;
  }
  if (next_ >= keys_.size()) throw KeysExhausted();
  const Key k = keys_[next_++].key;
  type_ahead(keyboard);
  return k;
}

// The time asked for is added up even when no real sleep takes place.
void ScriptFrontEnd::delay(const Screen& screen, int ms) {
  (void)screen;
  delayed_ms_ += ms;
  if (real_time_) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Counts ahead and ordinary keys alike. next_ moves only after a check against the size, so the
// difference cannot wrap below zero.
size_t ScriptFrontEnd::remaining() const { return keys_.size() - next_; }

}  // namespace vpc
