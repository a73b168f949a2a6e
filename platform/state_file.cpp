// Reading and writing the machine state file; every fault names the field.
#include "platform/state_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/json_read.h"
#include "platform/host_file.h"
#include "platform/key_script.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace vpc {
namespace {

// Turns a Machine into a JSON state file and back. Saving builds the complete JSON text before it
// writes anything. Loading reads the text under a size limit, counts its nesting, parses it and
// fills a fresh Machine field by field, which is handed over to the caller's machine at the end.
// Text crosses as UTF-8 and is held as one code page 437 byte per character; binary data crosses
// as hex or base64. Drive folders are stored relative to the folder of the state file, so both
// directions must work from the same base.
constexpr const char* kFormat = "lesson-pc-state";
// Version 2 writes blank pages, a blank plane and graphics cells with nothing
// drawn (as on a fresh screen) as null, trims
// the spaces that end a text row, gives a row of one attribute as one byte and
// packs the pixels four to a byte in base64. Version 1 is still read.
constexpr int kVersion = 2;

// Checked access to JSON values. The caller passes the path of the value in where, which serves
// the message alone. bad() never returns, so code after a failed check can rely on the check
// having held.
struct Reader {
  std::string file;
  [[noreturn]] void bad(const std::string& where, const std::string& what) const {
    throw StateFileError(file + ": " + where + ": " + what);
  }
  // Takes the path of the parent and adds the key to it. The result is a reference into obj, so
  // obj must outlive it.
  const json& member(const json& obj, const std::string& key, const std::string& where) const {
    if (!obj.is_object()) bad(where, "expected an object");
    auto it = obj.find(key);
    if (it == obj.end()) bad(where + "." + key, "missing");
    return *it;
  }
  // Reads through double, so 25.0 counts as 25 while 25.5 is refused. The range is checked before
  // the cast, because converting a double that does not fit a long is undefined.
  long integer(const json& v, const std::string& where, long low, long high) const {
    if (!v.is_number()) bad(where, "expected a number");
    const double d = v.get<double>();
    if (d != std::floor(d) || d < static_cast<double>(low) || d > static_cast<double>(high))
      bad(where, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<long>(d);
  }
  bool boolean(const json& v, const std::string& where) const {
    if (!v.is_boolean()) bad(where, "expected true or false");
    return v.get<bool>();
  }
  // The result has one byte per character, so callers can check lengths in characters with size(),
  // which would be wrong on the UTF-8 text.
  std::string text(const json& v, const std::string& where) const {
    if (!v.is_string()) bad(where, "expected a text");
    size_t at = 0;
    auto bytes = cp437::from_utf8(v.get<std::string>(), &at);
    if (!bytes) bad(where, "character at byte " + std::to_string(at) + " is not in code page 437");
    return *bytes;
  }
  // Two digits make a byte, high half first: "1f" gives 1 x 16 + 15 = 31. Both cases of letters
  // are accepted, and an empty text gives no bytes.
  Bytes hex(const std::string& s, const std::string& where) const {
    if (s.size() % 2) bad(where, "hex text of odd length");
    Bytes out;
    out.reserve(s.size() / 2);
    // The return type is spelled out, and the last path needs no return since bad() throws.
    auto nib = [&](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      bad(where, std::string("not a hex digit: ") + c);
    };
    for (size_t i = 0; i < s.size(); i += 2) out.push_back(static_cast<uint8_t>(nib(s[i]) * 16 + nib(s[i + 1])));
    return out;
  }
};

// The library's message without its "[json.exception...]" tag, in our words
// where the tag alone says what is wrong.
std::string json_cause(const json::exception& e) {
  std::string s = e.what();
  if (const size_t tag = s.find("] "); s.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
    s.erase(0, tag + 2);
  // Id 406 is the library's error for a number that overflows. The text after "parsing " (8
  // characters) is the number itself and is kept; without it the general words stand alone.
  if (e.id == 406) {
    const size_t at = s.find("parsing ");
    return "a number is too large for any field" + (at == std::string::npos ? "" : ": " + s.substr(at + 8));
  }
  return s;
}

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes form 24 bits, cut into four digits of 6 bits. Bytes missing from the last group
// count as 0 and their digits become "=": the single byte 0xFF gives digits 63 and 48, written
// "/w==".
std::string to_base64(const Bytes& b) {
  std::string s;
  s.reserve((b.size() + 2) / 3 * 4);
  for (size_t i = 0; i < b.size(); i += 3) {
    const uint32_t n = (uint32_t{b[i]} << 16) | (i + 1 < b.size() ? uint32_t{b[i + 1]} << 8 : 0) |
                       (i + 2 < b.size() ? uint32_t{b[i + 2]} : 0);
    s += kBase64[(n >> 18) & 63];
    s += kBase64[(n >> 12) & 63];
    s += i + 1 < b.size() ? kBase64[(n >> 6) & 63] : '=';
    s += i + 2 < b.size() ? kBase64[n & 63] : '=';
  }
  return s;
}

// Standard base64 with its padding; nothing else is accepted.
std::optional<Bytes> from_base64(const std::string& s) {
  if (s.size() % 4) return std::nullopt;
  Bytes out;
  out.reserve(s.size() / 4 * 3);
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  for (size_t i = 0; i < s.size(); i += 4) {
    const bool last = i + 4 == s.size();
    // Padding counts in the last group alone, at most two characters of it. An "=" anywhere else
    // reaches digit(), which returns -1, and the text is refused.
    const int pad = last ? (s[i + 3] == '=') + (s[i + 2] == '=' && s[i + 3] == '=') : 0;
    uint32_t n = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      const int d = digit(s[i + static_cast<size_t>(k)]);
      if (d < 0) return std::nullopt;
      // The first digit goes to bits 18-23, the next to 12-17 and so on. A group with pad missing
      // digits yields 3 - pad bytes.
      n |= static_cast<uint32_t>(d) << (18 - 6 * k);
    }
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

std::string to_hex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  for (uint8_t x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

json value_to_json(const Value& v) {
  // The cases follow the order of the alternatives in Value: number, text, list of texts, and
  // bytes as the rest. An alternative added or moved there needs a change here and in
  // value_from_json.
  switch (v.index()) {
    case 0: {
      // A whole number is written as one (-1, not -1.0), so that a driver in
      // any language reads it as an integer.
      const float f = std::get<float>(v);
      // The limit keeps the cast within int64_t and sends infinity to the other branch; a NaN
      // fails the first comparison. So 3.0 is written as 3 and 2.5 as it is.
      if (f == std::floor(f) && std::fabs(f) < 1e15f) return json(static_cast<int64_t>(f));
      return json(f);
    }
    case 1:
      return json(cp437::to_utf8(std::get<std::string>(v)));
    case 2: {
      json a = json::array();
      for (const auto& t : std::get<TextList>(v)) a.push_back(cp437::to_utf8(t));
      return a;
    }
    default:
      // Wrapped in an object, so that the reader can tell bytes from a text that happens to
      // consist of hex digits.
      return json{{"bytes", to_hex(std::get<Bytes>(v))}};
  }
}

// The JSON type picks the alternative: number, text, array for a list of texts, object for bytes.
// True, false and null match none of them and end in the fault at the bottom.
Value value_from_json(const Reader& r, const json& v, const std::string& where) {
  if (v.is_number()) {
    const double d = v.get<double>();
    // Checked before narrowing: 1e39 is a good double but lies above the largest float, about
    // 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) r.bad(where, "number out of range");
    return static_cast<float>(d);
  }
  if (v.is_string()) return r.text(v, where);
  if (v.is_array()) {
    TextList list;
    // An empty array becomes an empty list. The index in the path counts from 0, as in the JSON.
    for (size_t i = 0; i < v.size(); ++i) list.push_back(r.text(v[i], where + "[" + std::to_string(i) + "]"));
    return list;
  }
  if (v.is_object()) {
    const json& b = r.member(v, "bytes", where);
    if (!b.is_string()) r.bad(where + ".bytes", "expected a hex text");
    return r.hex(b.get<std::string>(), where + ".bytes");
  }
  r.bad(where, "expected a number, a text, a list of texts or {\"bytes\": hex}");
}

using Cells = Screen::GraphicsCells;

// The graphics cells of a fresh screen (every cell a space).
const Cells& blank_cells() {
  static const Cells cells = [] {
    Cells c;
    for (auto& row : c) row.fill(' ');
    return c;
  }();
  return cells;
}

// Writes the members that screen_from_json asks for by name; a change on one side needs the same
// on the other, and a new version number if older files are to stay readable.
json screen_to_json(const Screen& s) {
  json j;
  j["mode"] = s.mode() == Mode::text ? "text" : "graphics";
  j["width"] = s.width();
  j["active_page"] = s.active_page();
  j["visible_page"] = s.visible_page();
  j["foreground"] = s.foreground();
  j["background"] = s.background();
  j["border"] = s.border();
  const Cursor& c = s.cursor();
  j["cursor"] = {{"row", c.row},     {"col", c.col},   {"visible", c.visible},
                 {"start", c.start}, {"stop", c.stop}, {"pending_wrap", c.pending_wrap}};
  json pages = json::array();
  for (int p = 0; p < kPages; ++p) {
    // Page{} is spaces with attribute 0x07. A page cleared in other colours is not equal to it and
    // is written in full.
    if (s.page(p) == Page{}) {
      pages.push_back(nullptr);
      continue;
    }
    json text = json::array(), attrs = json::array();
    for (int r = 0; r < kRows; ++r) {
      std::string t;
      Bytes a;
      // All 80 stored columns are written, also when the screen is 40 wide, so the length of a row
      // does not depend on the width.
      for (int col = 0; col < kMaxCols; ++col) {
        const Cell& cell = s.page(p)[static_cast<size_t>(r)][static_cast<size_t>(col)];
        t += static_cast<char>(cell.ch);
        a.push_back(cell.attr);
      }
      // For a row of spaces find_last_not_of returns npos, and npos + 1 is 0, so the whole row
      // goes and "" is written.
      t.erase(t.find_last_not_of(' ') + 1);
      // Eighty bytes of 0x07 become the one byte "07". The reader recognises the short form by its
      // length.
      if (std::all_of(a.begin(), a.end(), [&](uint8_t x) { return x == a[0]; })) a.resize(1);
      text.push_back(cp437::to_utf8(t));
      attrs.push_back(to_hex(a));
    }
    pages.push_back({{"text", text}, {"attrs", attrs}});
  }
  j["pages"] = pages;
  json g;
  g["background"] = s.graphics_background();
  g["palette"] = s.graphics_palette();
  g["text_colour"] = s.graphics_text_colour();
  const std::vector<uint8_t>& px = s.pixels();
  if (std::all_of(px.begin(), px.end(), [](uint8_t x) { return x == 0; })) {
    g["pixels"] = nullptr;
  } else {
    // 64000 pixels make 16000 bytes. The first pixel of four takes the top two bits: pixels 1, 2,
    // 3, 0 become 01 10 11 00, which is 0x6C.
    Bytes packed(px.size() / 4);
    for (size_t i = 0; i < px.size(); ++i)
      packed[i / 4] = static_cast<uint8_t>(packed[i / 4] | ((px[i] & 3) << (6 - 2 * (i % 4))));
    g["pixels"] = to_base64(packed);
  }
  if (s.graphics_cells() == blank_cells()) {
    g["cells"] = nullptr;
  } else {
    json cells = json::array();
    for (const auto& r : s.graphics_cells()) cells.push_back(cp437::to_utf8(std::string(r.begin(), r.end())));
    g["cells"] = cells;
  }
  j["graphics"] = g;
  return j;
}

// Collects everything in a local State, so s stays untouched if a field is bad. Screen::restore
// leaves checking to its caller, so the ranges have to be enforced here.
void screen_from_json(const Reader& r, Screen& s, const json& j, int version) {
  const std::string w = "screen";
  const json& mj = r.member(j, "mode", w);
  // A mode that is no text becomes an empty one and fails the comparison below, so both faults get
  // the same message.
  const std::string mode = mj.is_string() ? mj.get<std::string>() : std::string();
  if (mode != "text" && mode != "graphics") r.bad(w + ".mode", "expected \"text\" or \"graphics\"");
  Screen::State st;
  st.mode = mode == "text" ? Mode::text : Mode::graphics;
  // The range lets 41 to 79 through; the next line narrows it to the two real widths.
  const int width = static_cast<int>(r.integer(r.member(j, "width", w), w + ".width", 40, 80));
  if (width != 40 && width != 80) r.bad(w + ".width", "expected 40 or 80");
  st.width = width;
  st.active_page = static_cast<int>(r.integer(r.member(j, "active_page", w), w + ".active_page", 0, 3));
  st.visible_page = static_cast<int>(r.integer(r.member(j, "visible_page", w), w + ".visible_page", 0, 3));
  st.foreground = static_cast<int>(r.integer(r.member(j, "foreground", w), w + ".foreground", 0, 31));
  st.background = static_cast<int>(r.integer(r.member(j, "background", w), w + ".background", 0, 15));
  st.border = static_cast<int>(r.integer(r.member(j, "border", w), w + ".border", 0, 15));
  const json& cj = r.member(j, "cursor", w);
  Cursor& c = st.cursor;
  c.row = static_cast<int>(r.integer(r.member(cj, "row", w + ".cursor"), w + ".cursor.row", 1, kRows));
  c.col = static_cast<int>(
      r.integer(r.member(cj, "col", w + ".cursor"), w + ".cursor.col", 1, mode == "graphics" ? kGraphicsCols : width));
  c.visible = r.boolean(r.member(cj, "visible", w + ".cursor"), w + ".cursor.visible");
  c.start = static_cast<int>(r.integer(r.member(cj, "start", w + ".cursor"), w + ".cursor.start", 0, 31));
  c.stop = static_cast<int>(r.integer(r.member(cj, "stop", w + ".cursor"), w + ".cursor.stop", 0, 31));
  c.pending_wrap = r.boolean(r.member(cj, "pending_wrap", w + ".cursor"), w + ".cursor.pending_wrap");
  // In 80 columns of text a pending wrap goes with column 80 and no other; put_text produces it
  // nowhere else.
  if (c.pending_wrap && c.col != (mode == "graphics" ? kGraphicsCols : width))
    r.bad(w + ".cursor.pending_wrap", "a pending wrap is only possible in the last column");
  const json& pj = r.member(j, "pages", w);
  if (!pj.is_array() || pj.size() != kPages) r.bad(w + ".pages", "expected 4 pages");
  for (int p = 0; p < kPages; ++p) {
    const std::string pw = w + ".pages[" + std::to_string(p) + "]";
    // Skipping leaves the page as State made it: spaces with attribute 0x07, the very page the
    // writer shortens to null.
    if (version >= 2 && pj[static_cast<size_t>(p)].is_null()) continue;  // a blank page
    const json& text = r.member(pj[static_cast<size_t>(p)], "text", pw);
    const json& attrs = r.member(pj[static_cast<size_t>(p)], "attrs", pw);
    if (!text.is_array() || text.size() != kRows) r.bad(pw + ".text", "expected 25 rows");
    if (!attrs.is_array() || attrs.size() != kRows) r.bad(pw + ".attrs", "expected 25 rows");
    for (int row = 0; row < kRows; ++row) {
      const std::string rw = '[' + std::to_string(row) + ']';
      std::string t = r.text(text[static_cast<size_t>(row)], pw + ".text" + rw);
      if (!attrs[static_cast<size_t>(row)].is_string()) r.bad(pw + ".attrs" + rw, "expected a hex text");
      Bytes a = r.hex(attrs[static_cast<size_t>(row)].get<std::string>(), pw + ".attrs" + rw);
      if (version >= 2) {
        // Must come before the resize, which would cut a longer row down to 80 without a word.
        if (t.size() > kMaxCols) r.bad(pw + ".text" + rw, "expected at most 80 characters");
        t.resize(kMaxCols, ' ');
        // Undoes the short form: "07" becomes 80 bytes of 0x07. Other lengths are refused on the
        // next line.
        if (a.size() == 1) a.resize(kMaxCols, a[0]);
        if (a.size() != kMaxCols) r.bad(pw + ".attrs" + rw, "expected 1 or 80 attribute bytes");
      }
      // These two checks matter for version 1, where rows come in full; version 2 rows have been
      // brought to 80 above.
      if (t.size() != kMaxCols) r.bad(pw + ".text" + rw, "expected 80 characters");
      if (a.size() != kMaxCols) r.bad(pw + ".attrs" + rw, "expected 80 attribute bytes");
      for (int col = 0; col < kMaxCols; ++col)
        st.pages[static_cast<size_t>(p)][static_cast<size_t>(row)][static_cast<size_t>(col)] =
            Cell{static_cast<uint8_t>(t[static_cast<size_t>(col)]), a[static_cast<size_t>(col)]};
    }
  }
  const json& g = r.member(j, "graphics", w);
  st.graphics_background =
      static_cast<int>(r.integer(r.member(g, "background", w + ".graphics"), w + ".graphics.background", 0, 31));
  st.graphics_palette =
      static_cast<int>(r.integer(r.member(g, "palette", w + ".graphics"), w + ".graphics.palette", 0, 1));
  st.graphics_text_colour =
      static_cast<uint8_t>(r.integer(r.member(g, "text_colour", w + ".graphics"), w + ".graphics.text_colour", 0, 255));
  const json& px = r.member(g, "pixels", w + ".graphics");
  // Already 64000 zeros from State, so a null in the file needs no work, and its size is the
  // measure for the packed data.
  std::vector<uint8_t>& pixels = st.pixels;
  if (version >= 2) {
    if (!px.is_null()) {
      const char* what = "expected null or the base64 of 16000 bytes, four pixels to a byte";
      if (!px.is_string()) r.bad(w + ".graphics.pixels", what);
      auto packed = from_base64(px.get_ref<const std::string&>());
      if (!packed || packed->size() != pixels.size() / 4) r.bad(w + ".graphics.pixels", what);
      // The same shifts as in the writer: 0x6C gives back 1, 2, 3, 0. The mask keeps the value
      // within 0-3.
      for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(((*packed)[i / 4] >> (6 - 2 * (i % 4))) & 3);
    }
  } else if (!px.is_array() || px.size() != kGraphicsHeight) {
    r.bad(w + ".graphics.pixels", "expected 200 rows");
  }
  // Runs for version 1 only, where each row is a text of 320 digits.
  for (int y = 0; version < 2 && y < kGraphicsHeight; ++y) {
    const json& row = px[static_cast<size_t>(y)];
    const std::string where = w + ".graphics.pixels[" + std::to_string(y) + "]";
    if (!row.is_string() || row.get<std::string>().size() != kGraphicsWidth) r.bad(where, "expected 320 digits 0-3");
    const std::string& digits = row.get_ref<const std::string&>();
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const char d = digits[static_cast<size_t>(x)];
      if (d < '0' || d > '3') r.bad(where, "expected digits 0-3");
      st.pixels[static_cast<size_t>(y * kGraphicsWidth + x)] = static_cast<uint8_t>(d - '0');
    }
  }
  const json& cj2 = r.member(g, "cells", w + ".graphics");
  // Set before the null check, because State starts these cells at 0 and not at a space.
  st.graphics_cells = blank_cells();  // as on a fresh screen, where null leaves them
  const bool no_cells = version >= 2 && cj2.is_null();
  if (!no_cells && (!cj2.is_array() || cj2.size() != kRows))
    r.bad(w + ".graphics.cells", version >= 2 ? "expected null or 25 rows" : "expected 25 rows");
  for (int row = 0; !no_cells && row < kRows; ++row) {
    const std::string where = w + ".graphics.cells[" + std::to_string(row) + "]";
    std::string t = r.text(cj2[static_cast<size_t>(row)], where);
    // Counted after the conversion to code page 437, so a character of several UTF-8 bytes counts
    // once.
    if (t.size() != kGraphicsCols) r.bad(where, "expected 40 characters");
    for (int col = 0; col < kGraphicsCols; ++col)
      st.graphics_cells[static_cast<size_t>(row)][static_cast<size_t>(col)] =
          static_cast<uint8_t>(t[static_cast<size_t>(col)]);
  }
  // Reached only when every field has passed; until here s has not been touched.
  s.restore(st);
}

}  // namespace

// base is the folder against which relative drive folders are resolved, and name stands at the
// head of each message.
void state_from_json(Machine& m, const json& j, const fs::path& base, const std::string& name) {
  Reader r{name};
  if (!j.is_object()) r.bad("top", "expected a JSON object");
  // A misspelt member would otherwise be dropped without a word.
  static const char* const kMembers[] = {"format", "version",      "block",     "drives", "file1",       "screen",
                                         "keys",   "pending_scan", "key_texts", "beeps",  "next_program"};
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find(std::begin(kMembers), std::end(kMembers), it.key()) == std::end(kMembers))
      r.bad(it.key(), "not a member of a state file");
  }
  const json& fmt = r.member(j, "format", "top");
  if (!fmt.is_string() || fmt.get<std::string>() != kFormat)
    r.bad("format", std::string("expected \"") + kFormat + "\"");
  // A version above kVersion is refused here, before any field is read by rules that may not apply
  // to it.
  const int version = static_cast<int>(r.integer(r.member(j, "version", "top"), "version", 1, kVersion));

  Block block;
  const json& bj = r.member(j, "block", "top");
  if (!bj.is_object()) r.bad("block", "expected an object of fields");
  block.reserve(bj.size());
  for (auto it = bj.begin(); it != bj.end(); ++it) {
    block.set(it.key(), value_from_json(r, it.value(), "block." + it.key()));
  }

  DriveMap drives;
  const json& dj = r.member(j, "drives", "top");
  if (!dj.is_object()) r.bad("drives", "expected an object");
  for (auto it = dj.begin(); it != dj.end(); ++it) {
    const std::string where = "drives." + it.key();
    if (!it.value().is_string()) r.bad(where, "expected a text");
    const std::string v = it.value().get<std::string>();
    // "default" shares the object with the drive letters. It cannot clash with one, as a letter is
    // a key of one character.
    if (it.key() == "default") {
      // The cast is needed because isalpha is undefined for negative values, which a plain char
      // above 127 may have.
      if (v.size() != 1 || !std::isalpha(static_cast<unsigned char>(v[0]))) r.bad(where, "expected one drive letter");
      drives.set_default(v[0]);
      continue;
    }
    if (it.key().size() != 1 || !std::isalpha(static_cast<unsigned char>(it.key()[0])))
      r.bad(where, "a drive is one letter");
    // A relative folder counts from the state file's folder and not from the working directory,
    // the reverse of what state_to_json writes.
    fs::path folder = fs::path(v).is_absolute() ? fs::path(v) : base / v;
    try {
      drives.map(it.key()[0], folder);
    } catch (const PlatformError& e) {
      r.bad(where, e.what());
    }
  }

  // Everything from here on is tried out on this machine, so a fault further down leaves m as it
  // was. Its drives are in place before the record file is opened.
  Machine fresh;
  fresh.block = std::move(block);
  fresh.drives = std::move(drives);
  // From here on the members are optional. One that is absent, or null where null is allowed,
  // leaves the value of a fresh machine.
  if (j.contains("screen") && !j["screen"].is_null()) screen_from_json(r, fresh.screen, j["screen"], version);

  if (j.contains("key_texts")) {
    const json& kt = j["key_texts"];
    if (!kt.is_array() || kt.size() != 10) r.bad("key_texts", "expected 10 texts");
    // Keys are numbered 1 to 10 and the list counts from 0, so key_texts[0] belongs to key 1. The
    // message uses the list's count.
    for (int n = 1; n <= 10; ++n)
      fresh.keyboard.set_key_text(n,
                                  r.text(kt[static_cast<size_t>(n - 1)], "key_texts[" + std::to_string(n - 1) + "]"));
  }
  if (j.contains("keys")) {
    const json& kj = j["keys"];
    if (!kj.is_array()) r.bad("keys", "expected a list of keys");
    for (size_t i = 0; i < kj.size(); ++i) {
      const std::string where = "keys[" + std::to_string(i) + "]";
      if (!kj[i].is_string()) r.bad(where, "expected a key");
      // Each entry must stand for exactly one key. They are typed in the order of the list, which
      // keeps the order of the queue.
      auto k = key_from_script(kj[i].get<std::string>());
      if (!k) r.bad(where, "not one key: \"" + kj[i].get<std::string>() + "\"");
      fresh.keyboard.type(*k);
    }
  }
  if (j.contains("pending_scan") && !j["pending_scan"].is_null())
    fresh.keyboard.set_pending_scan(static_cast<uint8_t>(r.integer(j["pending_scan"], "pending_scan", 0, 255)));
  if (j.contains("beeps")) fresh.set_beeps(r.integer(j["beeps"], "beeps", 0, std::numeric_limits<int>::max()));
  if (j.contains("next_program") && !j["next_program"].is_null()) {
    if (!j["next_program"].is_string()) r.bad("next_program", "expected a text");
    fresh.set_next_program(j["next_program"].get<std::string>());
  }
  if (j.contains("file1") && !j["file1"].is_null()) {
    const json& f = j["file1"];
    if (!f.is_object()) r.bad("file1", "expected an object or null");
    const std::string fname = r.text(r.member(f, "name", "file1"), "file1.name");
    const int reclen =
        static_cast<int>(r.integer(r.member(f, "record_length", "file1"), "file1.record_length", 1, 32767));
    try {
      // Opened on the fresh machine first, so that a file that cannot be opened is reported under
      // file1 while m is still unchanged.
      fresh.open_records(fname, reclen);
    } catch (const PlatformError& e) {
      r.bad("file1", e.what());
    }
    if (f.contains("record")) {
      std::string rec = r.text(f["record"], "file1.record");
      // rec holds one byte per character by now, so its size can be compared with the record
      // length directly.
      if (rec.size() != static_cast<size_t>(reclen))
        r.bad("file1.record", "expected " + std::to_string(reclen) + " characters, one record");
      fresh.set_record_buffer(std::move(rec));
    }
  }
  // Take everything over only once the whole file has been read.
  m.block = std::move(fresh.block);
  m.drives = std::move(fresh.drives);
  m.screen = fresh.screen;
  m.keyboard = fresh.keyboard;
  // The keyboard came over from the fresh machine, so it has to be tied to the front end of m
  // again.
  m.keyboard.set_source(m.front_end());
  m.set_beeps(fresh.beeps());
  m.set_next_program(fresh.next_program());
  // The old record file of m is closed in any case; without a file1 in the state, none stays open.
  m.close_records();
  if (fresh.records_open()) {
    // m opens the file by name for itself, after its drives have been replaced. The saved record
    // goes in after the opening.
    m.open_records(fresh.file1()->dos_name(), fresh.file1()->record_length());
    m.set_record_buffer(fresh.record_buffer());
  }
}

// The counterpart of state_from_json: every top-level member written here must be in its kMembers
// list, or the file would be refused on loading.
json state_to_json(const Machine& m, const fs::path& base) {
  json j;
  j["format"] = kFormat;
  j["version"] = kVersion;
  json b = json::object();
  // The block's names are unique: no search on the way out.
  for (const auto& [name, v] : m.block.fields()) append_member(b, name, value_to_json(v));
  j["block"] = b;
  json d = json::object();
  d["default"] = std::string(1, m.drives.default_drive());
  for (const auto& [letter, folder] : m.drives.drives()) {
    std::error_code ec;
    // A relative path lets the state file and its folders move together. Where none can be formed,
    // the folder is written as it is, and the reader takes an absolute path unchanged.
    fs::path rel = fs::relative(folder, fs::weakly_canonical(base, ec), ec);
    d[std::string(1, letter)] = (ec || rel.empty()) ? folder.string() : rel.string();
  }
  j["drives"] = d;
  if (m.file1()) {
    j["file1"] = {{"name", cp437::to_utf8(m.file1()->dos_name())},
                  {"record_length", m.file1()->record_length()},
                  {"record", cp437::to_utf8(m.record_buffer())}};
  } else {
    j["file1"] = nullptr;
  }
  j["screen"] = screen_to_json(m.screen);
  json keys = json::array();
  for (const Key& k : m.keyboard.queued()) keys.push_back(key_to_script(k));
  j["keys"] = keys;
  // Null means that no scan code is waiting, which is different from a waiting code 0. Both
  // branches are made json because their types differ.
  j["pending_scan"] = m.keyboard.pending_scan() ? json(*m.keyboard.pending_scan()) : json(nullptr);
  json kt = json::array();
  for (int n = 1; n <= 10; ++n) kt.push_back(cp437::to_utf8(m.keyboard.key_text(n)));
  j["key_texts"] = kt;
  // The reader takes 0..2^31-1; the count saturates there (Machine::beep).
  j["beeps"] = std::clamp(m.beeps(), 0L, static_cast<long>(std::numeric_limits<int>::max()));
  // An empty name is written as null, which the reader takes as no next program.
  j["next_program"] = m.next_program().empty() ? json(nullptr) : json(m.next_program());
  return j;
}

// The JSON library parses nested lists by recursion, so a file of a few
// hundred kilobytes of "[[[[..." would overflow the stack before any field is
// looked at. The nesting is counted first (a state file nests 4 deep), and
// raw NULs are refused, which the library would take for the end.
void check_nesting(const std::string& text, const std::string& name) {
  constexpr int kMaxDepth = 32;
  int depth = 0;
  // Brackets inside a text do not nest, so texts must be followed. After a backslash one character
  // is skipped, which keeps an escaped quote from ending the text.
  bool in_string = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0')
      // The library would take a NUL for the end of the text and ignore what follows.
      throw StateFileError(name + ": a NUL byte at byte " + std::to_string(i + 1) + "; a state file is text");
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Counts before comparing: 32 open lists or objects pass and the 33rd is refused.
      if (++depth > kMaxDepth)
        throw StateFileError(name + ": lists and objects nest more than " + std::to_string(kMaxDepth) +
                             " deep at byte " + std::to_string(i + 1) + "; a state file nests a few levels only");
    } else if (c == ']' || c == '}') {
      // A surplus closing bracket takes the count below 0. That is left to the parser, which
      // rejects the text.
      --depth;
    }
  }
}

// The order matters: the size limit comes first, then the nesting check, and only then the
// recursive parser. m is not touched before the JSON as a whole is valid.
void load_state(Machine& m, const fs::path& file) {
  std::string text;
  try {
    text = read_whole_file(file, kStateFileLimit);
  } catch (const HostFileError& e) {
    // Turned into StateFileError, the type the other faults of a state file have, so callers need
    // to catch just one.
    throw StateFileError(e.what());
  }
  check_nesting(text, file.string());
  json j;
  try {
    // Parsed from the whole text, so that bytes after the JSON (a NUL, junk)
    // are an error and not ignored.
    j = parse_json_in_order(text);
  } catch (const json::parse_error& e) {
    // parse_error derives from json::exception and knows the byte position, so its handler has to
    // stand before the general one.
    throw StateFileError(file.string() + ": not valid JSON at byte " + std::to_string(e.byte) + " (" + json_cause(e) +
                         ")");
  } catch (const json::exception& e) {
    // A number too large for any number type (1e400), and the like.
    throw StateFileError(file.string() + ": not valid JSON (" + json_cause(e) + ")");
  }
  fs::path base = file.parent_path();
  // A bare file name has an empty parent path; "." makes the current folder the base.
  if (base.empty()) base = ".";
  state_from_json(m, j, base, file.string());
}

void save_state(const Machine& m, const fs::path& file) {
  // Found in the same way as in load_state, so that relative drive folders lead to the same place
  // when read back.
  fs::path base = file.parent_path();
  if (base.empty()) base = ".";
  // The text is complete before the file is touched, so a failure while building it leaves an
  // older state file alone. dump(1) indents by one space a level.
  const std::string text = state_to_json(m, base).dump(1) + "\n";
  try {
    write_whole_file(file, text);
  } catch (const HostFileError& e) {
    throw StateFileError(e.what());
  }
}

}  // namespace vpc
