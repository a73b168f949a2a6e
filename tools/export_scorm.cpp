// The SCORM package: manifest text for either edition and the zip of a web
// export. One organisation with one item, one resource of type "sco".
#include "tools/export_scorm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "play/play.h"
#include "driver/lesson_plan.h"
#include "platform/cp437.h"
#include "platform/host_file.h"
#include "tools/export_web.h"
#include "tools/zip_writer.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Serves element text and double-quoted attribute values alike, which is why the quote is escaped
// along with the markup characters. A single quote stays as it is, so attributes filled from here
// must be written with double quotes.
std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The cast matters where char is signed: without it a UTF-8 byte such as 0xC3 would be
      // negative, count as less than 0x20 and be dropped. A carriage return is dropped as well.
      default:
        // Control characters are not allowed in XML 1.0 at all.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

// Site files and the launch page are both loaded through this, so both come under the same size
// limit.
std::string read_whole(const fs::path& file) { return vpc::read_whole_file(file, vpc::kExportFileLimit); }

}  // namespace

std::optional<ScormEdition> parse_scorm_edition(const std::string& text) {
  if (text == "1.2") return ScormEdition::v1_2;
  if (text == "2004") return ScormEdition::v2004;
  return std::nullopt;
}

// The text is more than a label: scorm_manifest puts it into the schemaversion element, where the
// two editions expect exactly these strings. The success message shows it too.
const char* scorm_edition_name(ScormEdition edition) {
  return edition == ScormEdition::v1_2 ? "1.2" : "2004 4th Edition";
}

// Each run of other characters becomes one dash, and none is put at the start. "Tom & Jerry <1>"
// gives "tom-jerry-1-" in the loop, and the trim after it takes off the last dash. In the C locale
// the bytes of a non-ASCII letter count as other characters too.
std::string scorm_identifier(const std::string& title) {
  std::string id;
  for (unsigned char c : title) {
    if (std::isalnum(c)) {
      id += static_cast<char>(std::tolower(c));
    } else if (!id.empty() && id.back() != '-') {
      id += '-';
    }
  }
  while (!id.empty() && id.back() == '-') id.pop_back();
  // The cut comes before the prefix, so an identifier can reach 67 characters: "lesson-" and 60
  // more.
  if (id.size() > 60) id.resize(60);
  // An XML ID may not start with a digit or be empty. "3 ways" becomes "lesson-3-ways"; an empty
  // id becomes "lesson-", which the next loop trims to "lesson". That loop also removes a dash
  // that the cut left at the end, and it cannot empty the string, since by now the string starts
  // with a letter.
  if (id.empty() || !std::isalpha(static_cast<unsigned char>(id[0]))) id = "lesson-" + id;
  while (id.back() == '-') id.pop_back();
  return id;
}

// Builds the text in one pass, with v12 choosing the parts that differ: the namespaces, the
// isvisible attribute and the spelling of the SCO attribute. The identifiers are tied together:
// the default organization names the one below it, and the item's identifierref names the
// resource.
std::string scorm_manifest(ScormEdition edition, const std::string& title, const std::string& launch,
                           const std::vector<std::string>& files) {
  const bool v12 = edition == ScormEdition::v1_2;
  const std::string t = xml_escaped(title);
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x << "<manifest identifier=\"" << scorm_identifier(title) << "\" version=\"1\"\n";
  if (v12) {
    x << "  xmlns=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2\"\n"
         "  xmlns:adlcp=\"http://www.adlnet.org/xsd/adlcp_rootv1p2\"\n"
         "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
         "  xsi:schemaLocation=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2 imscp_rootv1p1p2.xsd "
         "http://www.imsglobal.org/xsd/imsmd_rootv1p2p1 imsmd_rootv1p2p1.xsd "
         "http://www.adlnet.org/xsd/adlcp_rootv1p2 adlcp_rootv1p2.xsd\">\n";
  } else {
    x << "  xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\"\n"
         "  xmlns:adlcp=\"http://www.adlnet.org/xsd/adlcp_v1p3\"\n"
         "  xmlns:adlseq=\"http://www.adlnet.org/xsd/adlseq_v1p3\"\n"
         "  xmlns:adlnav=\"http://www.adlnet.org/xsd/adlnav_v1p3\"\n"
         "  xmlns:imsss=\"http://www.imsglobal.org/xsd/imsss\"\n"
         "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
         "  xsi:schemaLocation=\"http://www.imsglobal.org/xsd/imscp_v1p1 imscp_v1p1.xsd "
         "http://www.adlnet.org/xsd/adlcp_v1p3 adlcp_v1p3.xsd "
         "http://www.adlnet.org/xsd/adlseq_v1p3 adlseq_v1p3.xsd "
         "http://www.adlnet.org/xsd/adlnav_v1p3 adlnav_v1p3.xsd "
         "http://www.imsglobal.org/xsd/imsss imsss_v1p0.xsd\">\n";
  }
  x << "  <metadata>\n    <schema>ADL SCORM</schema>\n    <schemaversion>" << scorm_edition_name(edition)
    << "</schemaversion>\n  </metadata>\n";
  x << "  <organizations default=\"organization\">\n    <organization identifier=\"organization\">\n"
    << "      <title>" << t << "</title>\n"
    << "      <item identifier=\"item\" identifierref=\"lesson\"" << (v12 ? " isvisible=\"true\"" : "") << ">\n"
    << "        <title>" << t << "</title>\n"
    << "      </item>\n    </organization>\n  </organizations>\n";
  // XML names are case-sensitive: SCORM 1.2 spells the attribute scormtype, SCORM 2004 spells it
  // scormType. The wrong spelling would leave the resource unmarked as a SCO.
  x << "  <resources>\n    <resource identifier=\"lesson\" type=\"webcontent\" "
    << (v12 ? "adlcp:scormtype" : "adlcp:scormType") << "=\"sco\" href=\"" << xml_escaped(launch) << "\">\n";
  // The caller passes names without the manifest, and they are written in the order given.
  for (const std::string& f : files) x << "      <file href=\"" << xml_escaped(f) << "\"/>\n";
  x << "    </resource>\n  </resources>\n</manifest>\n";
  return x.str();
}

// A zip that this export wrote: its first entry is the manifest.
bool is_earlier_package(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A zip's local file header has 30 fixed bytes with the entry's name right after them, and
  // "imsmanifest.xml" is 15 characters long. A file shorter than these 45 bytes, an empty one
  // included, fails the read and does not count as a package.
  char head[30 + 15] = {};
  if (!in.read(head, sizeof head)) return false;
  // Goes through unsigned char so that a length byte of 0x80 or more does not turn negative in the
  // sum below.
  const auto byte = [&](int i) { return static_cast<unsigned char>(head[i]); };
  // Checks the local header signature, then the name length, stored low byte first at offset 26,
  // then the name itself. Comparing the length as well keeps out a longer name that merely starts
  // with "imsmanifest.xml".
  return std::string(head, 4) == std::string("PK\x03\x04", 4) && (byte(26) | byte(27) << 8) == 15 &&
         std::string(head + 30, 15) == "imsmanifest.xml";
}

ScormPackage write_scorm_package(const fs::path& site, const fs::path& out_zip, const std::string& title,
                                 ScormEdition edition, const std::string& launch) {
  // Like the web export, only an earlier package is replaced: a zip of the
  // user's own under that name is not lost to a typing slip.
  std::error_code ec;
  // A path that does not exist, or is a folder, is no regular file and passes this test; the call
  // after it still gets to see it.
  if (fs::is_regular_file(out_zip, ec) && !is_earlier_package(out_zip))
    throw std::runtime_error(out_zip.string() +
                             ": exists and is not a package that lesson export wrote; not overwritten");
  vpc::check_replaceable(out_zip);
  std::vector<ZipEntry> entries;
  std::vector<std::string> names;
  // Opening the iterator resets ec, so a "not found" left by the test of out_zip does not stop the
  // walk. A failing step ends the loop, and the check after it turns the error into an exception,
  // so a half-read site is not packed.
  for (auto it = fs::recursive_directory_iterator(site, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Folders get no entry of their own; they show up in the names of the files inside them. An
    // empty folder therefore leaves no trace in the package.
    if (it->is_directory()) continue;
    if (!it->is_regular_file()) throw std::runtime_error(it->path().string() + ": not a plain file");
    // The generic form separates with "/", as zip names and the manifest's hrefs need, for example
    // "lesson/un3a.dat".
    const std::string name = fs::relative(it->path(), site).generic_string();
    // Compares the whole relative name, so just a manifest at the top of the site is passed over.
    // Keeping it would put two entries of the same name into the zip.
    if (name == "imsmanifest.xml") continue;  // written here
    entries.push_back({name, read_whole(it->path())});
  }
  if (ec) throw std::runtime_error(site.string() + ": " + ec.message());
  // A directory walk comes in no fixed order; sorting makes the manifest and the zip list the same
  // site in the same order each time.
  std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
  // Taken before the manifest joins the entries, because the manifest must not list itself.
  for (const ZipEntry& e : entries) names.push_back(e.name);
  if (std::find(names.begin(), names.end(), launch) == names.end())
    throw std::runtime_error(site.string() + ": the launch page " + launch + " is missing");
  // The manifest has to be the first entry: is_earlier_package looks there, and a later export
  // would otherwise refuse to replace this package.
  entries.insert(entries.begin(), {"imsmanifest.xml", scorm_manifest(edition, title, launch, names)});

  // The archive is complete in memory before out_zip is written, so an error up to here leaves an
  // earlier package as it was.
  const std::string zip = zip_archive(entries);
  vpc::write_whole_file(out_zip, zip);
  ScormPackage p;
  p.files.push_back("imsmanifest.xml");
  p.files.insert(p.files.end(), names.begin(), names.end());
  p.bytes = zip.size();
  return p;
}

namespace {

constexpr const char* kLaunch = "index.html";

// Replaces the first occurrence. A missing text is an error rather than a no-op, since the package
// would otherwise start without the bridge and nobody would notice.
void replace_once(std::string& html, const std::string& from, const std::string& to) {
  const size_t at = html.find(from);
  if (at == std::string::npos)
    throw std::runtime_error(std::string(kLaunch) + " of the web export lacks " + from + "; the LMS bridge cannot go in");
  html.replace(at, from.size(), to);
}

// The web export's page, started through the LMS bridge: with an LMS it
// reports to it, without one LessonLms.start is LessonPlayer.start.
void add_lms_bridge(const fs::path& player, const fs::path& site) {
  const fs::path bridge = player / "lms.js";
  std::error_code ec;
  if (!fs::is_regular_file(bridge, ec)) throw std::runtime_error(bridge.string() + ": missing; build the web player again");
  fs::copy_file(bridge, site / "lms.js", fs::copy_options::overwrite_existing);
  std::string html = read_whole(site / kLaunch);
  // The bridge's tag goes after the player's, so player.js has run by the time lms.js does. Both
  // replacements depend on the exact text that the folder form of export_web writes.
  replace_once(html, "<script src=\"player.js\"></script>",
               "<script src=\"player.js\"></script>\n<script src=\"lms.js\"></script>");
  replace_once(html, "LessonPlayer.start(", "LessonLms.start(");
  vpc::write_whole_file(site / kLaunch, html);
}

// A folder of our own under the system's temp folder, gone with the object.
struct TempSite {
  fs::path path;
  TempSite() {
    const fs::path base = fs::temp_directory_path();
    for (int i = 0; i < 100 && path.empty(); ++i) {
      // The process number keeps exports running at the same time apart; the counter steps past
      // folders left under the same number.
      const fs::path p = base / ("lesson-scorm-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      // create_directory returns false for a folder that is already there, so a folder made by
      // someone else is not taken over and later deleted. Other failures throw.
      if (fs::create_directory(p)) path = p;
    }
    if (path.empty()) throw std::runtime_error(base.string() + ": no folder for the export could be made");
  }
  ~TempSite() {
    // The error_code form keeps remove_all from throwing a filesystem error out of the destructor,
    // which may run while another exception is on its way.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

int run_export_scorm_command(const std::vector<std::string>& args, const fs::path& executable) {
  const char* usage = "usage: lesson export --scorm OUT.zip [--lesson DIR] [--edition 1.2|2004]\n";
  fs::path out, lesson_dir;
  ScormEdition edition = ScormEdition::v1_2;
  // An option that is last has no value and falls through to the error branch, as does a second
  // --scorm or --lesson. A repeated --edition is accepted and the last one counts.
  for (size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--scorm" && has_value && out.empty()) {
      out = args[++i];
    } else if (args[i] == "--lesson" && has_value && lesson_dir.empty()) {
      lesson_dir = args[++i];
    } else if (args[i] == "--edition" && has_value) {
      const auto e = parse_scorm_edition(args[++i]);
      if (!e) {
        std::fprintf(stderr, "lesson export: --edition %s: give 1.2 or 2004\n%s", args[i].c_str(), usage);
        return 2;
      }
      edition = *e;
    } else {
      std::fprintf(stderr, "lesson export: unknown or incomplete option %s\n%s", args[i].c_str(), usage);
      return 2;
    }
  }
  if (out.empty() || out.extension() != ".zip") {
    std::fprintf(stderr, "lesson export: --scorm needs the package's name, ending in .zip\n%s", usage);
    return 2;
  }
  if (lesson_dir.empty()) lesson_dir = find_demo_lesson(executable);
  const fs::path player = find_web_player(executable);
  const char* missing = lesson_dir.empty() ? "the demo lesson was not found; give --lesson DIR"
                        : player.empty()   ? "the web player is not built: install emscripten and build again"
                                           : nullptr;
  if (missing) {
    std::fprintf(stderr, "lesson export: %s\n", missing);
    return 2;
  }
  try {
    const LessonPlan plan = load_lesson(lesson_dir);
    std::string title = vpc::cp437::to_utf8(plan.script.title);
    if (title.empty()) title = fs::absolute(lesson_dir).lexically_normal().filename().string();
    // Declared inside the try block, so the folder is removed before the catch clause reports an
    // error, as well as after a success.
    TempSite site;
    // The folder form is needed here: the single-file form carries player.js inline, without the
    // script tag that add_lms_bridge looks for.
    export_web(player, lesson_dir, site.path, false);
    add_lms_bridge(player, site.path);
    if (out.has_parent_path()) fs::create_directories(out.parent_path());
    const ScormPackage p = write_scorm_package(site.path, out, title, edition, kLaunch);
    std::printf("%s: SCORM %s package, %zu files, %zu bytes; upload it to the LMS as a SCORM course\n",
                out.string().c_str(), scorm_edition_name(edition), p.files.size(), p.bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson export: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace lesson
