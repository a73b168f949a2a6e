// DOS names through the drive mapping, record reads of file 1 and memory
// images into a buffer of fixed size.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <filesystem>
#include <functional>

#include "platform/error.h"
#include "platform/machine.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace {

// Runs DriveMap, RecordFile and the machine's file calls on real files in temporary folders and
// checks results and refusals. A refusal is compared as text: the helper below returns the
// PlatformError message, or a fixed text when nothing was thrown, so a call that wrongly succeeds
// fails the search for its message. The last two tests go through the machine of a testkit::Bench
// instead of the classes themselves.
std::string report(const std::function<void()>& op) {
  try {
    op();
  } catch (const vpc::PlatformError& e) {
    return e.what();
  }
  return "<no error>";
}

// Drive A on one folder, C on another with a LESSON subfolder; a secret file
// beside both folders, and links that lead to it.
struct Drives : ::testing::Test {
  // googletest builds a new fixture for each test, so a default drive changed in one test does not
  // reach the next.
  testkit::TempDir dir;
  vpc::DriveMap map;
  fs::path a, c;
  void SetUp() override {
    a = dir.path() / "floppy";
    c = dir.path() / "disk";
    dir.write("floppy/HELP.DAT", "help");
    dir.write("disk/zebi.SCR", "zebi");
    dir.write("disk/LESSON/Un3a.Dat", "lesson");
    dir.write("secret.txt", "secret");
    // C:out\secret.txt holds no ".." and still ends outside the drive, so checking the parts of
    // the name alone would not catch it.
    fs::create_directory_symlink(dir.path(), c / "out");
    fs::create_symlink(dir.path() / "secret.txt", c / "link.dat");
    fs::create_symlink(c / "zebi.SCR", c / "inside.lnk");
    map.map('a', a);
    map.map('C', c);
    map.set_default('c');
  }
};

TEST_F(Drives, NamesResolveCaseInsensitivelyOnTheirDrive) {
  struct Case {
    std::string name;
    fs::path want;
  } cases[] = {
      {"A:help.dat", a / "HELP.DAT"},
      {"a:HELP.DAT", a / "HELP.DAT"},
      {"C:\\LESSON\\un3a.dat", c / "LESSON" / "Un3a.Dat"},
      {"c:lesson/UN3A.DAT", c / "LESSON" / "Un3a.Dat"},
      {"\\lesson\\.\\un3a.dat", c / "LESSON" / "Un3a.Dat"},
      {"ZEBI.scr", c / "zebi.SCR"},      // the default drive
      {"C:inside.lnk", c / "zebi.SCR"},  // a link that stays inside is followed
  };
  for (const auto& k : cases) {
    // Links are resolved on both sides; a temporary folder that is itself reached through a link
    // would otherwise make equal files compare unequal.
    EXPECT_EQ(map.resolve(k.name), fs::canonical(k.want)) << k.name;
  }
  map.set_default('A');
  EXPECT_EQ(map.resolve("help.dat"), fs::canonical(a / "HELP.DAT"));
}

TEST_F(Drives, NamesThatLeaveTheirFolderOrNameNoFileAreRefused) {
  const std::string secret = (dir.path() / "secret.txt").string();
  struct Case {
    std::string name;
    std::string report;
  } cases[] = {
      {"C:..\\secret.txt", "Path not found: C:..\\secret.txt leaves its drive's folder"},
      {"C:LESSON\\..\\..\\secret.txt", "Path not found"},
      {"../secret.txt", "Path not found"},
      {secret, "not found"},  // a host path is a path inside the drive, where there is no such file
      {"C:" + secret, "not found"},
      {"Q:help.dat", "Path not found: Q: is not a mapped drive"},
      {"C:link.dat", "leads outside its drive's folder"},
      {"C:out\\secret.txt", "leads outside its drive's folder"},
      {"C:*.dat", "Bad file name"},
      {"A:HELP?.DAT", "Bad file name"},
      {"", "Bad file name: empty file name"},
      {"C:", "Bad file name"},
      {"C:\\", "Bad file name"},
      {"C:LESSON", "File not found: C:LESSON is not a file"},
      {"C:a:b", "Bad file name"},
      {"1:help.dat", "Bad file name"},
      {std::string("C:zebi\x01.scr"), "Bad file name"},
      {"C:nothere.dat", "File not found: C:nothere.dat"},
      {"C:NOPE\\un3a.dat", "Path not found"},
  };
  for (const auto& k : cases) {
    const std::string got = report([&] { map.resolve(k.name); });
    EXPECT_NE(got.find(k.report), std::string::npos) << k.name << " gave: " << got;
  }
}

TEST_F(Drives, MappingAMissingFolderOrABadLetterIsRefused) {
  EXPECT_NE(report([&] { map.map('D', dir.path() / "none"); }).find("Path not found"), std::string::npos);
  EXPECT_NE(report([&] { map.map('D', dir.path() / "secret.txt"); }).find("Path not found"), std::string::npos);
  EXPECT_NE(report([&] { map.map('1', a); }).find("Bad file name"), std::string::npos);
  EXPECT_EQ(map.drives().count('D'), 0u);
}

// The host file system must tell case apart here, or the second write would replace the first
// file.
TEST_F(Drives, OfNamesDifferingOnlyInCaseTheFirstInByteOrderIsTaken) {
  dir.write("disk/same.txt", "lower");
  dir.write("disk/SAME.TXT", "upper");
  // Same.Txt matches neither spelling exactly; 'S' (0x53) sorts before 's' (0x73), so SAME.TXT is
  // taken.
  EXPECT_EQ(map.resolve("C:Same.Txt"), fs::canonical(c / "SAME.TXT"));
  EXPECT_EQ(map.resolve("C:same.txt"), fs::canonical(c / "same.txt")) << "an exact match comes first";
}

TEST(RecordFile, ReadsAtAndPastTheEnd) {
  testkit::TempDir dir;
  // Two whole records of 40 and a last one of 10 bytes.
  const std::string content = testkit::records({"first", "second"}) + "partial-10";
  const auto path = dir.write("R.DAT", content);
  vpc::RecordFile f("C:R.DAT", path, 40);
  // 40 + 40 + 10 = 90 bytes: the short tail counts as a record, so 90 / 40 is rounded up.
  EXPECT_EQ(f.record_count(), 3);
  std::string buf;
  f.read(2, buf);
  EXPECT_EQ(buf, testkit::records({"second"}));
  f.read(3, buf);
  EXPECT_EQ(buf, "partial-10" + std::string(30, '\0')) << "the short last record is padded with NUL bytes";
  // (2^61 + 1 - 1) * 40 wraps round to 0 in 64 bits: it must not read record 1.
  for (long n : {4L, 1000L, 32767L, (1L << 61) + 1, LONG_MAX}) {
    buf = "stale";
    f.read(n, buf);
    EXPECT_EQ(buf, std::string(40, '\0')) << "record " << n;
  }
  for (long n : {0L, -1L, LONG_MIN}) {
    // A refused read leaves the caller's buffer as it was. For LONG_MIN even n - 1 would overflow,
    // so the range has to be checked before an offset is worked out.
    buf = "kept";
    EXPECT_EQ(report([&] { f.read(n, buf); }), "Bad record number: " + std::to_string(n) + " in C:R.DAT");
    EXPECT_EQ(buf, "kept");
  }
  const auto empty = dir.write("E.DAT", "");
  vpc::RecordFile e("C:E.DAT", empty, 40);
  e.read(1, buf);
  EXPECT_EQ(buf, std::string(40, '\0'));
}

TEST(RecordFile, File1OnTheMachine) {
  testkit::Bench t({"one", "two"});
  // The bench already has C:UN3A.DAT open as file 1, so reading works at once and a second open is
  // refused until close_records().
  t.machine.read_record(2);
  EXPECT_EQ(t.machine.record_buffer(), testkit::records({"two"}));
  EXPECT_NE(report([&] { t.machine.open_records("C:UN3A.DAT", 40); }).find("File already open"), std::string::npos);
  t.machine.close_records();
  EXPECT_NE(report([&] { t.machine.read_record(1); }).find("Bad file mode"), std::string::npos);
  // A failed open must leave file 1 closed, or the next open would be refused as already open.
  EXPECT_NE(report([&] { t.machine.open_records("C:MISSING.DAT", 40); }).find("File not found"), std::string::npos);
  EXPECT_FALSE(t.machine.records_open());
  t.machine.open_records("c:un3a.dat", 40);
  t.machine.read_record(1);
  EXPECT_EQ(t.machine.record_buffer(), testkit::records({"one"}));
}

TEST(MemoryImage, TheBufferIsAHardLimit) {
  testkit::Bench t;
  t.dir.write("FIT.BIN", "12345");
  t.dir.write("OVER.BIN", "123456");
  t.dir.write("EMPTY.BIN", "");
  std::array<uint8_t, 5> buf{};
  EXPECT_EQ(t.machine.load_memory_image("A:fit.bin", buf), 5u);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), "12345");

  // The dots would reveal a partial copy: six bytes for a buffer of five must be refused before
  // the first one is stored.
  buf.fill('.');
  const std::string got = report([&] { t.machine.load_memory_image("A:OVER.BIN", buf); });
  EXPECT_EQ(got, "Out of memory: A:OVER.BIN (6 bytes) does not fit its buffer of 5 bytes");
  EXPECT_EQ(std::string(buf.begin(), buf.end()), ".....") << "nothing copied from a file that does not fit";

  EXPECT_EQ(t.machine.load_memory_image("A:EMPTY.BIN", buf), 0u);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), ".....");
  EXPECT_NE(report([&] { t.machine.load_memory_image("A:..\\x.bin", buf); }).find("Path not found"), std::string::npos);
}

}  // namespace
