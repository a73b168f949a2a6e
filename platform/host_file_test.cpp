// The bounded reader, the safe writer, the clobber check and the run lock, on
// real files: FIFOs, devices, folders, links, read-only files and hard links.
#include "platform/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/testkit.h"

namespace fs = std::filesystem;
using Kind = vpc::HostFileError::Kind;

namespace {

// Turns the expected exception into a value, so a test can look at its kind, cause and text one by
// one. The content read is dropped; nullopt means that the read went through. An exception of
// another type is not caught and fails the test.
std::optional<vpc::HostFileError> read_error(const fs::path& p, size_t limit) {
  try {
    vpc::read_whole_file(p, limit);
  } catch (const vpc::HostFileError& e) {
    return e;
  }
  return std::nullopt;
}

std::optional<vpc::HostFileError> write_error(const fs::path& p, const std::string& content) {
  try {
    vpc::write_whole_file(p, content);
  } catch (const vpc::HostFileError& e) {
    return e;
  }
  return std::nullopt;
}

TEST(HostFile, ReadsOnlyRegularFilesWithinTheirLimit) {
  testkit::TempDir dir;
  const auto file = dir.write("f.txt", "0123456789");
  // The limit is inclusive: ten bytes pass a limit of 10, and the first case below refuses the
  // same file at 9.
  EXPECT_EQ(vpc::read_whole_file(file, 10), "0123456789");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    size_t limit;
    Kind kind;
    std::string cause;
  } cases[] = {
      {file, 9, Kind::too_large, "is larger than 9 bytes, the limit for a file of its kind"},
      {dir.path() / "fifo", 100, Kind::not_regular, "cannot be read: it is a FIFO, not a regular file"},
      {"/dev/zero", 100, Kind::not_regular, "cannot be read: it is a device, not a regular file"},
      {dir.path(), 100, Kind::not_regular, "cannot be read: it is a folder, not a regular file"},
      {dir.path() / "none", 100, Kind::missing, "cannot be read: no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto e = read_error(c.path, c.limit);  // a FIFO without a writer must not block
    // ASSERT rather than EXPECT, since the lines after it dereference e and an empty optional must
    // not get that far.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind(), c.kind);
    EXPECT_EQ(e->cause(), c.cause);
    EXPECT_EQ(std::string(e->what()), c.path.string() + ": " + c.cause);
  }
}

TEST(HostFile, WritesReplaceOnlyRegularFilesAndFollowLinks) {
  testkit::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir.path() / "sub");
  const auto ro = dir.write("ro.txt", "keep");
  // A rename needs write permission on the folder, not on the file it replaces, so this mode would
  // not stop the rename by itself; the writer has to refuse the file explicitly.
  fs::permissions(ro, fs::perms::owner_read);
  for (const auto& [path, cause] : std::vector<std::pair<fs::path, std::string>>{
           {dir.path() / "fifo", "is a FIFO; only a regular file is replaced"},
           {dir.path() / "sub", "is a folder; only a regular file is replaced"},
           {ro, "is read-only; it is not replaced"},
           {dir.path() / "none" / "f", "cannot be written: the temp file"}}) {
    SCOPED_TRACE(path.string());
    const auto e = write_error(path, "new");
    ASSERT_TRUE(e.has_value());
    // rfind with position 0 matches only at the start, so this is a prefix test. The last row
    // needs it, because it gives just the beginning of its message.
    EXPECT_EQ(e->cause().rfind(cause, 0), 0u) << e->cause();
  }
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_EQ(testkit::slurp(ro), "keep");

  // A link stays a link; its target gets the content and keeps its mode.
  const auto target = dir.write("target.txt", "old");
  // Mode 0640. Under the common umask 022 a newly created file would get 0644, so a mode that was
  // lost in the replacement shows up below.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, dir.path() / "link.txt");
  vpc::write_whole_file(dir.path() / "link.txt", "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
  EXPECT_EQ(testkit::slurp(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  const auto e = write_error(dir.path() / "dangling", "x");
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->cause().find("symbolic link to a file that does not exist"), std::string::npos);
  // Covers the refused writes and the successful one together: none may leave a temp file behind
  // in this folder. The iterator does not go down into sub.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(HostFile, AnOutputMayNotBeAnInputByAnyName) {
  testkit::TempDir dir;
  const auto state = dir.write("state.json", "{}");
  // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
  // cannot find this clash; the files' identity must be compared.
  fs::create_hard_link(state, dir.path() / "hard.json");
  fs::create_symlink(state, dir.path() / "soft.json");
  fs::create_directories(dir.path() / "sub");
  const std::vector<vpc::NamedFile> inputs{{state, "the state file"}};
  for (const fs::path& out :
       {dir.path() / "hard.json", dir.path() / "soft.json", dir.path() / "sub" / ".." / "state.json"}) {
    SCOPED_TRACE(out.string());
    try {
      vpc::refuse_clobbering({{out, "the --dump file"}}, inputs);
      ADD_FAILURE() << "not refused";
    } catch (const vpc::HostFileError& e) {
      EXPECT_EQ(e.kind(), Kind::clash);
      EXPECT_EQ(e.cause(), "the --dump file would replace the state file; give another file");
    }
  }
  // Neither output exists yet, so there is no file identity to compare. The clash has to show from
  // the paths alone, once "sub/.." is resolved.
  EXPECT_THROW(vpc::refuse_clobbering({{dir.path() / "a", "one"}, {dir.path() / "sub/../a", "two"}}, {}),
               vpc::HostFileError);
  // An output with an empty path is accepted and clashes with nothing.
  EXPECT_NO_THROW(
      vpc::refuse_clobbering({{dir.path() / "other.txt", "the --dump file"}, {"", "the --png file"}}, inputs));
}

TEST(HostFile, OneLockPerFileAtATime) {
  testkit::TempDir dir;
  const auto state = dir.write("state.json", "{}");
  {
    // Both locks are taken in one process. A lock owned by the process, as fcntl record locks are,
    // would let the second through. The inner block ends the life of first, so that the next
    // attempt after it tests the release.
    vpc::FileLock first(state);
    try {
      vpc::FileLock second(state);
      ADD_FAILURE() << "two locks on one file";
    } catch (const vpc::HostFileError& e) {
      EXPECT_EQ(e.kind(), Kind::in_use);
      EXPECT_NE(std::string(e.what()).find("another program is running on this state file"), std::string::npos);
    }
  }
  EXPECT_NO_THROW(vpc::FileLock again(state));
  EXPECT_THROW(vpc::FileLock none(dir.path() / "none.json"), vpc::HostFileError);
}

}  // namespace
