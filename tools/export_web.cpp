// lesson export --web: the player and a lesson's built files as a static web page.
#include "tools/export_web.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "driver/lesson_plan.h"
#include "platform/cp437.h"
#include "platform/host_file.h"
#include "play/play.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Every file of the player; the export is incomplete without any of them.
constexpr const char* kPlayerFiles[] = {"lesson-pc.js", "lesson-pc.wasm", "player.js", "player.css", "index.html"};
// A page we wrote says so, and only such a page is ever overwritten.
constexpr const char* kGeneratorMark = "<meta name=\"generator\" content=\"lesson export --web\">";

// Used for the title in the page and for file names inside href attributes; the quote is escaped
// for the sake of the latter, which are written in double quotes.
std::string html_escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '<':
        o += "&lt;";
        break;
      case '>':
        o += "&gt;";
        break;
      case '&':
        o += "&amp;";
        break;
      case '"':
        o += "&quot;";
        break;
      default:
        o += c;
    }
  }
  return o;
}

// Text put inside a <script> or <style> element: "</" could end it early;
// "<\/" means the same to a script and cannot.
std::string inline_safe(std::string s) {
  // Two characters become three, and the search goes on behind them, so each match is treated
  // once.
  for (size_t i = 0; (i = s.find("</", i)) != std::string::npos; i += 3) s.replace(i, 2, "<\\/");
  return s;
}

std::string json_string(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      // An escape is six characters and the terminating zero makes seven, so it fits.
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// Turns three bytes into four characters of six bits each. The casts to uint8_t keep a byte of
// 0x80 or more from spreading its sign over the other bits.
std::string base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact length of the result, rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8
  // characters.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for an input of one byte or none.
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v =
        (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8) | static_cast<uint8_t>(in[i + 2]);
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += k[v & 63];
  }
  // One or two bytes are left over, and the missing ones count as zero. A single "M" is 0x4D0000,
  // which gives 19 and 16, so "TQ" and two "=" signs; two bytes give three characters and one "=".
  if (i < in.size()) {
    uint32_t v = static_cast<uint8_t>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += i + 1 < in.size() ? k[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The search resumes behind the inserted text, so a replacement may contain what it replaces;
// page() relies on that when it adds the generator mark after the charset line. An empty from
// would match everywhere and the loop would not end.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (size_t i = 0; (i = s.find(from, i)) != std::string::npos; i += to.size()) s.replace(i, from.size(), to);
}

bool is_earlier_page(const fs::path& p) {
  // Only a regular file is looked into: opening a FIFO would wait for ever.
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  // The mark is looked for in the first 4096 bytes, so page() must place it near the top. The
  // buffer is then cut to what was read, as a shorter file leaves the rest unfilled.
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head.find(kGeneratorMark) != std::string::npos;
}

// Fills the player's index.html, which serves as the template for both forms of export. Style,
// preload, scripts and options go in as they are, so the caller must have made them fit for HTML;
// the title is escaped here.
std::string page(const fs::path& player, const std::string& title, const std::string& style, const std::string& preload,
                 const std::string& scripts, const std::string& options) {
  std::string html = read_text_file(player / "index.html");
  // The template must keep this charset line exactly, newline included. Without it the mark would
  // not go in, and the next export would refuse to overwrite the page.
  replace_all(html, "<meta charset=\"utf-8\">\n", std::string("<meta charset=\"utf-8\">\n") + kGeneratorMark + "\n");
  replace_all(html, "@TITLE@", html_escape(title));
  replace_all(html, "@STYLE@", style);
  replace_all(html, "@PRELOAD@", preload);
  replace_all(html, "@SCRIPTS@", scripts);
  replace_all(html, "@OPTIONS@", options);
  return html;
}

}  // namespace

// Looks in web/player beside the program's folder first, then in share/lesson-pc/web, and takes
// the first folder that holds the whole player. An empty path means that neither does.
fs::path find_web_player(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  for (const fs::path& p : {bin / ".." / "web" / "player", bin / ".." / "share" / "lesson-pc" / "web"})
    if (is_web_player(p)) return fs::weakly_canonical(p);
  return {};
}

// A file that cannot be examined counts as missing, since the error code is not looked at.
bool is_web_player(const fs::path& folder) {
  std::error_code ec;
  for (const char* f : kPlayerFiles)
    if (!fs::is_regular_file(folder / f, ec)) return false;
  return true;
}

// Lists the fixed lesson files in a set order, then the logo if the script names one. Files that
// the folder does not have are left out without an error, so the caller gets just names that it
// can read.
std::vector<std::string> web_lesson_files(const fs::path& lesson_dir) {
  const LessonPlan plan = load_lesson(lesson_dir);
  std::vector<std::string> names = {kScriptFile, kRecordFile, kIndexFile, kHelpFile, kMarkerFile, kRoutineFile};
  if (!plan.script.logo.empty()) names.push_back(plan.script.logo);
  std::vector<std::string> found;
  for (const std::string& n : names) {
    // A name from the script that is not a plain file name of the folder stays out.
    if (n.find_first_of("/\\") != std::string::npos || n == "." || n == "..") continue;
    std::error_code ec;
    // The search in found matters when the logo has the name of one of the fixed files, which
    // would otherwise be exported twice.
    if (fs::is_regular_file(lesson_dir / n, ec) && std::find(found.begin(), found.end(), n) == found.end())
      found.push_back(n);
  }
  return found;
}

// Both forms check the target before they write anything, so a refusal leaves it untouched. The
// lesson is loaded first, and an error in it also comes before any write.
WebExportResult export_web(const fs::path& player, const fs::path& lesson_dir, const fs::path& out, bool single_file) {
  const LessonPlan plan = load_lesson(lesson_dir);
  const std::vector<std::string> files = web_lesson_files(lesson_dir);
  // The title is stored in code page 437 while the page declares UTF-8, so it is converted first.
  std::string title = vpc::cp437::to_utf8(plan.script.title);
  if (title.empty()) title = lesson_dir.filename().string();
  WebExportResult r;
  std::error_code ec;

  if (single_file) {
    if (fs::is_directory(out, ec))
      throw std::runtime_error(out.string() + ": is a folder; --single-file writes a file");
    if (fs::exists(out, ec) && !is_earlier_page(out))
      throw std::runtime_error(out.string() + ": exists and is not a page that lesson export wrote; not overwritten");
    if (out.has_parent_path()) fs::create_directories(out.parent_path());
    // The data becomes a script that sets a global object: the wasm as one base64 string, and the
    // lesson's files as strings under their names. Base64 has no quotes or backslashes, so it
    // needs no escaping inside the quotes.
    std::string embedded =
        "window.LessonPcEmbedded = {wasm: \"" + base64(read_text_file(player / "lesson-pc.wasm")) + "\", files: {";
    for (size_t i = 0; i < files.size(); ++i)
      embedded +=
          (i ? ", " : "") + json_string(files[i]) + ": \"" + base64(read_text_file(lesson_dir / files[i])) + "\"";
    embedded += "}};";
    const std::string style = "<style>\n" + inline_safe(read_text_file(player / "player.css")) + "</style>";
    // The data stands in the first script element, so the object exists by the time the two player
    // scripts run.
    const std::string scripts = "<script>\n" + inline_safe(embedded) + "\n</script>\n<script>\n" +
                                inline_safe(read_text_file(player / "lesson-pc.js")) + "\n</script>\n<script>\n" +
                                inline_safe(read_text_file(player / "player.js")) + "\n</script>";
    // Nothing is preloaded and the options are empty, because everything the page needs is inside
    // it.
    const std::string html = page(player, title, style, "", scripts, "{}");
    vpc::write_whole_file(out, html);
    r.page = out;
    r.bytes = html.size();
    return r;
  }

  if (fs::exists(out, ec)) {
    if (!fs::is_directory(out, ec)) throw std::runtime_error(out.string() + ": exists and is not a folder");
    // A folder in use is accepted just when its index.html carries the generator mark, so
    // exporting again into the same folder works while a folder of other files is refused.
    if (!fs::is_empty(out, ec) && !is_earlier_page(out / "index.html"))
      throw std::runtime_error(out.string() + ": is not empty and holds no earlier export; give a new or empty folder");
  }
  fs::create_directories(out / "lesson");
  // Files of an earlier export of another lesson would be served with this one.
  for (const auto& e : fs::directory_iterator(out / "lesson"))
    if (e.is_regular_file() && std::find(files.begin(), files.end(), e.path().filename().string()) == files.end())
      fs::remove(e.path());
  for (const char* f : kPlayerFiles) {
    // index.html is the template with its placeholders still in it; the filled page is written at
    // the end.
    if (std::string(f) == "index.html") continue;
    const std::string bytes = read_text_file(player / f);
    vpc::write_whole_file(out / f, bytes);
    r.bytes += bytes.size();
  }
  // One list serves two places: files.json and the options inside the page. Both therefore name
  // the same files in the same order.
  std::string list = "[";
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string bytes = read_text_file(lesson_dir / files[i]);
    vpc::write_whole_file(out / "lesson" / files[i], bytes);
    r.bytes += bytes.size();
    list += (i ? ", " : "") + json_string(files[i]);
  }
  list += "]";
  // The clean-up above also removes an earlier files.json, as it is not among the lesson's files,
  // so it is written on each export.
  vpc::write_whole_file(out / "lesson" / "files.json", list + "\n");
  // The wasm and the lesson's files are fetched while the scripts load and
  // run, not after them.
  std::string preload =
      "<link rel=\"preload\" href=\"lesson-pc.wasm\" as=\"fetch\" type=\"application/wasm\" crossorigin>";
  for (const std::string& f : files)
    preload += "\n<link rel=\"preload\" href=\"lesson/" + html_escape(f) + "\" as=\"fetch\" crossorigin>";
  const std::string html = page(player, title, "<link rel=\"stylesheet\" href=\"player.css\">", preload,
                                "<script src=\"lesson-pc.js\"></script>\n<script src=\"player.js\"></script>",
                                "{lesson: {base: \"lesson/\", files: " + list + "}}");
  // Written last, when all the files that the page refers to are in place.
  vpc::write_whole_file(out / "index.html", html);
  r.page = out / "index.html";
  // The page and files.json were not counted in the loops; the 1 is the newline after the list.
  r.bytes += html.size() + list.size() + 1;
  return r;
}

// Fills in what was not given and does the export. Status 2 means that the demo lesson or the
// player was not found, 1 that the export itself failed.
int run_export_command(const fs::path& out, const fs::path& lesson_dir_given, bool single, const fs::path& player_given,
                       const fs::path& executable) {
  fs::path lesson_dir = lesson_dir_given, player = player_given;
  if (lesson_dir.empty()) {
    lesson_dir = find_demo_lesson(executable);
    if (lesson_dir.empty()) {
      std::fprintf(stderr, "lesson export: the demo lesson was not found; give --lesson DIR\n");
      return 2;
    }
  }
  if (player.empty()) player = find_web_player(executable);
  // find_web_player returns complete players, but a folder given with --player has not been
  // checked until here.
  if (player.empty() || !is_web_player(player)) {
    std::fprintf(stderr,
                 "lesson export: the web player is not built: install emscripten (sudo apt-get install emscripten) "
                 "and build again\n");
    return 2;
  }
  try {
    const WebExportResult r = export_web(player, lesson_dir, out, single);
    if (single)
      std::printf("%s: %zu bytes written; open it in a browser (it plays from disk)\n", r.page.string().c_str(),
                  r.bytes);
    else
      // The count is the whole folder's, not the page's alone.
      std::printf("%s: %zu bytes written in %s and the files beside it; serve the folder, for example: "
                  "python3 -m http.server -d %s 8000\n",
                  r.page.parent_path().string().c_str(), r.bytes, r.page.filename().string().c_str(),
                  r.page.parent_path().string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson export: %s\n", e.what());
    return 1;
  }
  return 0;
}

// Reads the options and hands them to the overload above; an empty lesson or player path tells it
// to look for the default.
int run_export_command(const std::vector<std::string>& args, const fs::path& executable) {
  const char* usage = "usage: lesson export --web OUT [--lesson DIR] [--single-file] [--player DIR]\n";
  fs::path out, lesson_dir, player;
  bool single = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    // A second --web is refused as an unknown option, so that one call has one target. For
    // --lesson and --player the last one given counts.
    if (args[i] == "--web" && has_value && out.empty()) {
      out = args[++i];
    } else if (args[i] == "--lesson" && has_value) {
      lesson_dir = args[++i];
    } else if (args[i] == "--player" && has_value) {
      player = args[++i];
    } else if (args[i] == "--single-file") {
      single = true;
    } else {
      std::fprintf(stderr, "lesson export: unknown or incomplete option %s\n%s", args[i].c_str(), usage);
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "lesson export: --web OUT is needed\n%s", usage);
    return 2;
  }
  return run_export_command(out, lesson_dir, single, player, executable);
}

}  // namespace lesson
