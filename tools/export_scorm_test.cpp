// The SCORM package: the zip read back with an independent reader over zlib,
// the manifest of both editions naming every file, and the errors of a bad
// site or entry. The manifest against an LMS run-time: tests/scorm.
#include "tools/export_scorm.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "tests/testkit.h"
#include "tools/zip_writer.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Reads a little-endian number of up to four bytes, starting from the highest: the bytes 10 27
// give 0x27 first and then 0x2710, which is 10000. The at() call throws on an offset past the end,
// so a broken archive fails the test instead of reading stray memory.
uint32_t le(const std::string& z, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(z.at(at + static_cast<size_t>(i)));
  return v;
}

// Reads a zip through its central directory, as unzip tools do.
std::map<std::string, std::string> unzip(const std::string& z) {
  // The end record closes the archive, so the search runs from the back; the same four bytes
  // inside packed data further up do not mislead it.
  const size_t end = z.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(end, std::string::npos);
  // Offset 10 of the end record holds the number of entries, offset 16 the position of the central
  // directory.
  const uint32_t count = le(z, end + 10, 2);
  size_t at = le(z, end + 16, 4);
  std::map<std::string, std::string> files;
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(le(z, at, 4), 0x02014b50u);
    const uint32_t method = le(z, at + 10, 2), crc = le(z, at + 16, 4), packed = le(z, at + 20, 4),
                   size = le(z, at + 24, 4), name_len = le(z, at + 28, 2), local = le(z, at + 42, 4);
    const std::string name = z.substr(at + 46, name_len);
    EXPECT_EQ(le(z, local, 4), 0x04034b50u) << name;
    // The local header has its own name and extra lengths, and the extra field may differ from the
    // central one. The data's start must therefore be worked out from the local lengths.
    const size_t data_at = local + 30 + le(z, local + 26, 2) + le(z, local + 28, 2);
    std::string data = z.substr(data_at, packed);
    // Method 8 is deflate and method 0 is stored; any other fails the check in the else branch.
    if (method == 8) {
      std::string out(size, '\0');
      z_stream s{};
      // Zip holds raw deflate data without the zlib header, and the negative window size tells
      // inflate so.
      inflateInit2(&s, -MAX_WBITS);
      s.next_in = reinterpret_cast<Bytef*>(data.data());
      s.avail_in = packed;
      s.next_out = reinterpret_cast<Bytef*>(out.data());
      s.avail_out = size;
      // The output buffer has exactly the size the directory states, so a single call must reach
      // the end of the stream. Data that unpacks to more than that does not return Z_STREAM_END.
      EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END) << name;
      inflateEnd(&s);
      data = out;
    } else {
      EXPECT_EQ(method, 0u) << name;
    }
    // The checksum covers the unpacked data, so it is compared after inflating.
    EXPECT_EQ(zip_crc32(data), crc) << name;
    files[name] = data;
    // A central record is 46 fixed bytes followed by the name, the extra field and the comment.
    // Leaving out one of the three would put the next signature check in the wrong place.
    at += 46 + name_len + le(z, at + 30, 2) + le(z, at + 32, 2);
  }
  return files;
}

TEST(ZipWriter, EntriesComeBackWholeThroughAnIndependentReader) {
  const std::string big(100000, 'x');
  std::string binary;
  // 7919 is odd, so its multiples run through all 256 byte values before they repeat, zero bytes
  // and high bytes included.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  const std::vector<ZipEntry> entries = {{"index.html", "<p>hi</p>"}, {"a/b/big.txt", big},
                                         {"bin.wasm", binary},        {"empty", ""},
                                         {"Ä ü.txt", "utf-8 name"}};
  const std::string z = zip_archive(entries);
  const auto files = unzip(z);
  // Entries that came back under one name would merge in the map, and this count would show it.
  ASSERT_EQ(files.size(), entries.size());
  for (const auto& e : entries) EXPECT_EQ(files.at(e.name), e.data) << e.name;
  // The input is over 105000 bytes. Even with the 5000 binary bytes stored as they are, the limit
  // can be met just when the run of 'x' has shrunk.
  EXPECT_LT(z.size(), 10000u);                  // the repeated text is deflated
  EXPECT_EQ(zip_archive(entries), z);           // the same files give the same bytes
}

// The names are an empty one, an absolute one, two that climb with "..", an empty and a "." path
// part, a drive letter and a backslash.
TEST(ZipWriter, NamesThatCouldLeaveTheFolderAreRefused) {
  for (const std::string bad : {"", "/etc/x", "../x", "a/../x", "a//b", "./a", "c:x", "a\\b"}) {
    EXPECT_THROW(zip_archive({{bad, "x"}}), std::invalid_argument) << bad;
  }
  // Two entries of one name are refused as well, since an unzip tool could keep just one of them.
  EXPECT_THROW(zip_archive({{"a", "1"}, {"a", "2"}}), std::invalid_argument);
}

TEST(ScormExport, ThePackageHoldsTheSiteAndAManifestListingEveryFile) {
  testkit::TempDir t;
  t.write("site/index.html", "<html></html>");
  t.write("site/lms.js", "//");
  t.write("site/lesson/un3a.dat", "records");
  // A manifest left in the site must give way to the new one and must not appear twice; the exact
  // file list below checks both.
  t.write("site/imsmanifest.xml", "stale");
  for (ScormEdition ed : {ScormEdition::v1_2, ScormEdition::v2004}) {
    SCOPED_TRACE(scorm_edition_name(ed));
    // Both editions write to the same path, so the second round also replaces the first round's
    // package.
    const fs::path out = t.path() / "pkg.zip";
    const ScormPackage p = write_scorm_package(t.path() / "site", out, "Tom & Jerry <1>", ed, "index.html");
    const auto files = unzip(testkit::slurp(out));
    // The manifest comes first and the rest in sorted order, whatever order the directory walk
    // gave.
    EXPECT_EQ(p.files, (std::vector<std::string>{"imsmanifest.xml", "index.html", "lesson/un3a.dat", "lms.js"}));
    EXPECT_EQ(p.bytes, fs::file_size(out));
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    const std::string& m = files.at("imsmanifest.xml");
    for (const char* f : {"index.html", "lesson/un3a.dat", "lms.js"}) {
      EXPECT_NE(m.find(std::string("<file href=\"") + f + "\"/>"), std::string::npos) << f;
    }
    EXPECT_EQ(m.find("<file href=\"imsmanifest.xml\""), std::string::npos);
    EXPECT_NE(m.find("<title>Tom &amp; Jerry &lt;1&gt;</title>"), std::string::npos) << m;
    EXPECT_NE(m.find("identifier=\"tom-jerry-1\""), std::string::npos);
    const bool v12 = ed == ScormEdition::v1_2;
    // Each edition must have its own spelling and lack the other's, so both searches run for both
    // editions.
    EXPECT_EQ(m.find("adlcp:scormtype=\"sco\"") != std::string::npos, v12);
    EXPECT_EQ(m.find("adlcp:scormType=\"sco\"") != std::string::npos, !v12);
    EXPECT_NE(m.find(v12 ? "<schemaversion>1.2</schemaversion>" : "<schemaversion>2004 4th Edition</schemaversion>"),
              std::string::npos);
  }
}

TEST(ScormExport, AMissingLaunchPageIsAnErrorAndLeavesNoZip) {
  testkit::TempDir t;
  t.write("site/other.html", "x");
  const fs::path out = t.path() / "pkg.zip";
  // Caught by hand because the message is checked as well as the type. FAIL() returns from the
  // test without throwing, so the catch clause cannot hide it.
  try {
    write_scorm_package(t.path() / "site", out, "T", ScormEdition::v1_2, "index.html");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("index.html is missing"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(out));
}

// An earlier package is replaced; a file of the user's own under the name, or
// a folder, stays as it was.
TEST(ScormExport, OnlyAnEarlierPackageIsReplaced) {
  testkit::TempDir t;
  t.write("site/index.html", "<html></html>");
  const fs::path site = t.path() / "site", out = t.path() / "pkg.zip";
  write_scorm_package(site, out, "One", ScormEdition::v1_2, "index.html");
  // The second call succeeds because the first one's zip starts with the manifest; the title then
  // shows whose content is in the file.
  write_scorm_package(site, out, "Two", ScormEdition::v2004, "index.html");
  EXPECT_NE(unzip(testkit::slurp(out)).at("imsmanifest.xml").find("<title>Two</title>"), std::string::npos);

  // A sound zip whose first entry has another name: it is long enough and has the signature, but
  // its name length is 9, not 15.
  const std::string others_zip = zip_archive({{"notes.txt", "mine"}});
  // The other two files are shorter than the 45 bytes that is_earlier_package needs, so they are
  // refused at the read.
  const std::pair<std::string, std::string> kept[] = {
      {"mine.zip", "my own notes"}, {"others.zip", others_zip}, {"empty.zip", ""}};
  for (const auto& [name, content] : kept) {
    SCOPED_TRACE(name);
    t.write(name, content);
    try {
      write_scorm_package(site, t.path() / name, "T", ScormEdition::v1_2, "index.html");
      FAIL() << "overwritten";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("is not a package that lesson export wrote; not overwritten"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(testkit::slurp(t.path() / name), content);
  }
  // A folder is no regular file, so it gets past the check for an earlier package and must be
  // refused by a later step, with nothing put into it.
  fs::create_directory(t.path() / "folder.zip");
  EXPECT_THROW(write_scorm_package(site, t.path() / "folder.zip", "T", ScormEdition::v1_2, "index.html"),
               std::runtime_error);
  EXPECT_TRUE(fs::is_empty(t.path() / "folder.zip"));
}

TEST(ScormExport, BadUsageIsExitTwoAndWritesNothing) {
  testkit::TempDir t;
  const std::string zip = (t.path() / "p.zip").string();
  // In order: an unknown edition, an edition without a value, a name not ending in .zip, --scorm
  // without a value, an option of the web export, and --lesson given twice. Each one is turned
  // down before the lesson or the player is looked for.
  const std::vector<std::vector<std::string>> cases = {
      {"--scorm", zip, "--edition", "3"},      {"--scorm", zip, "--edition"},
      {"--scorm", (t.path() / "p.tar").string()}, {"--scorm"},
      {"--scorm", zip, "--single-file"},       {"--scorm", zip, "--lesson", "a", "--lesson", "b"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(run_export_scorm_command(args, t.path() / "bin" / "lesson"), 2) << args.back();
    // The zip, and a "bin" folder too, would show up here if a refused call had written anything.
    EXPECT_TRUE(fs::is_empty(t.path())) << args.back();
  }
}

TEST(ScormExport, IdentifiersAreXmlIdsMadeFromTheTitle) {
  // A comma and the space after it make one dash. A title that starts with a digit gets the
  // prefix, and a title without letters or digits leaves the prefix alone, without its dash.
  const std::pair<const char*, const char*> cases[] = {{"Objectives, benefits and features",
                                                        "objectives-benefits-and-features"},
                                                       {"3 ways", "lesson-3-ways"},
                                                       {"", "lesson"},
                                                       {"--", "lesson"}};
  for (const auto& [title, id] : cases) EXPECT_EQ(scorm_identifier(title), id) << title;
}

}  // namespace
}  // namespace lesson
