// Bad input at the program interface: each case gets a clear message naming
// the culprit, a non-zero exit, and the state file stays byte for byte.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "common/shared_block.h"
#include "platform/host_file.h"
#include "platform/state_file.h"
#include "tests/testkit.h"
#include "tests/tmux.h"

namespace {

using json = nlohmann::ordered_json;

using testkit::slurp;
namespace fs = std::filesystem;

// Runs the built persona and lesson executables on bad input and checks the exit status, the
// report on standard error and what is left on disk. The usual path is to fill a temp folder, do
// the damage, take a snapshot, start the program through run and compare. The snapshot has to fall
// between the damage and the run, or the comparison would measure the test's own edits. The
// persona tests start from a good saved state and spoil one thing, so that the report can be tied
// to it. The linked state file is the reverse case: there the run must succeed and save.
struct Result {
  int status;
  std::string err;
};

// Builds one shell line and returns the exit status with what the program wrote to standard error.
// The order of the redirections matters: 2>&1 first points standard error at the pipe, then
// >/dev/null drops standard output alone. args goes into the line unquoted, so the shell splits it
// at blanks and callers must pass paths without any.
Result run(const std::string& program, const std::string& args) {
  // timeout: a read that waited for ever (a FIFO, a device) ends as a failure, not a hung suite.
  const std::string cmd = "timeout 60 " + std::string(LPC_BIN_DIR) + "/" + program + " " + args + " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  // A report line longer than the buffer comes in pieces, which the loop joins again, so the size
  // limits nothing.
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  // A failed popen gives -1, which WIFEXITED does not take for a normal exit, so the Result
  // carries status -1 and matches no expected status. A run that timeout had to end comes back as
  // 124, which matches none either.
  const int st = p ? pclose(p) : -1;
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// One row of the persona table. With change null, raw empty and no special name, the good state is
// left as it is and the fault lies in extra_args alone.
struct Case {
  const char* name;
  const char* program;
  std::function<void(json&, const testkit::TempDir&)> change;  // mutates a good state
  std::string raw;                                             // or replaces the file with these bytes
  // KEYS_BAD and KEYS_A are placeholders: the temp folder does not exist yet when the table is
  // built, so the loop puts the real paths in later.
  std::string extra_args;
  // The kind of mistake does not fix the status: a number in learner_a ends with 1, while a number
  // in block.subst[3] ends with 2. A new row needs the status of its own path through the program.
  int status;
  std::string message;  // expected in the report
};

// The name of the culprit is tested by way of message, which holds the field, file or option the
// report must mention, such as drives.D or keys[0].
TEST(FaultTable, EachBadInputIsNamedAndNothingIsWritten) {
  const std::vector<Case> cases = {
      {"malformed JSON", "persona", nullptr, "{\"format\": ", "", 2, "not valid JSON"},
      {"empty file", "persona", nullptr, "", "", 2, "not valid JSON"},
      {"not an object", "persona", nullptr, "[1,2]", "", 2, "expected a JSON object"},
      {"wrong format", "persona", [](json& j, auto&) { j["format"] = "other"; }, "", "", 2, "format"},
      {"missing block", "persona", [](json& j, auto&) { j.erase("block"); }, "", "", 2, "block"},
      {"number as text", "persona", [](json& j, auto&) { j["block"]["pause_code"] = "one"; }, "", "", 1, "pause_code"},
      {"text as number", "persona", [](json& j, auto&) { j["block"]["learner_a"] = 5; }, "", "", 1, "learner_a"},
      {"text list with a number", "persona", [](json& j, auto&) { j["block"]["subst"][3] = 7; }, "", "", 2,
       "block.subst[3]"},
      {"pause_code beyond 16 bits", "persona", [](json& j, auto&) { j["block"]["pause_code"] = 40000; }, "", "", 1,
       "Overflow: pause_code"},
      {"pause_code below 16 bits", "persona", [](json& j, auto&) { j["block"]["pause_code"] = -40000.5; }, "", "", 1,
       "Overflow: pause_code"},
      {"character outside code page 437", "persona", [](json& j, auto&) { j["block"]["learner_b"] = "\xe2\x82\xac"; },
       "", "", 2, "block.learner_b"},
      {"unknown key name in keys", "persona", [](json& j, auto&) { j["keys"] = json::array({"{Fly}"}); }, "", "", 2,
       "keys[0]"},
      {"drive folder missing", "persona", [](json& j, auto&) { j["drives"]["D"] = "no-such-folder"; }, "", "", 2,
       "drives.D"},
      {"lesson file missing", "persona",
       [](json& j, auto&) {
         // C: is mapped to the temp folder, which holds no NONE.DAT, so the drive resolves and the
         // file is what is missing.
         j["file1"] = {{"name", "C:NONE.DAT"}, {"record_length", 40}};
       },
       "", "", 2, "C:NONE.DAT"},
      {"lesson file outside the drive", "persona",
       [](json& j, auto&) {
         // The .. would climb out of the folder mapped as C:. The expected report is about leaving
         // the drive, not about a missing file, so the path has to be judged before the file is
         // looked for.
         j["file1"] = {{"name", "C:..\\state.json"}, {"record_length", 40}};
       },
       "", "", 2, "leaves its drive"},
      {"unmapped drive", "persona",
       [](json& j, auto&) {
         // UN3A.DAT does exist in the temp folder, so the unmapped letter Q is the one thing wrong
         // with this name.
         j["file1"] = {{"name", "Q:UN3A.DAT"}, {"record_length", 40}};
       },
       "", "", 2, "not a mapped drive"},
      {"key script with an unknown key", "persona", nullptr, "", "--keys KEYS_BAD", 2, "unknown key name {Fly}"},
      {"key script missing", "persona", nullptr, "", "--keys /no/such/keys.txt", 2, "/no/such/keys.txt"},
      {"key script runs out", "persona", [](json& j, auto&) { j["block"]["pause_code"] = 1; }, "", "--keys KEYS_A", 3,
       "key script ran out"},
      {"unknown option", "persona", nullptr, "", "--colour", 2, "unknown option --colour"},
      {"return program empty", "persona", [](json& j, auto&) { j["block"]["return_program"] = ""; }, "", "", 1,
       "no name"},
  };
  // A fresh folder and a fresh state for each row keep one row's damage from reaching the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    dir.write("UN3A.DAT", testkit::records({"hello"}));
    dir.write("keys_bad.txt", "ab{Fly}");
    dir.write("keys_a.txt", "a");
    vpc::Machine m;
    lesson::complete_block(m.block);
    // These values make the state one that persona can finish with at once, without waiting for a
    // key. A row that gets past its fault by mistake then shows up as a wrong status.
    m.block.set("true_value", -1.0f);
    m.block.set("return_program", std::string("driver"));
    m.drives.map('C', dir.path());
    const auto state = dir.path() / "state.json";
    vpc::save_state(m, state);
    // change wins over raw when a row has both. Empty raw normally means that the good state
    // stays, so the row that really wants an empty file has to be known by its name; renaming that
    // row would turn it into a run on a good state.
    if (c.change) {
      json j = json::parse(slurp(state));
      c.change(j, dir);
      // The stream is a temporary that closes at the end of the statement, so the text is on disk
      // before the snapshot reads it. The ordered json type keeps the members in the order they
      // were saved.
      std::ofstream(state, std::ios::trunc) << j.dump(1);
    } else if (!c.raw.empty() || std::string(c.name) == "empty file") {
      std::ofstream(state, std::ios::trunc) << c.raw;
    }
    // Read after the damage, so the comparison below asks whether persona touched the bad file,
    // not whether the file is still good.
    const std::string before = slurp(state);
    std::string args = "--state " + state.string();
    std::string extra = c.extra_args;
    if (extra == "--keys KEYS_BAD") extra = "--keys " + (dir.path() / "keys_bad.txt").string();
    if (extra == "--keys KEYS_A") extra = "--keys " + (dir.path() / "keys_a.txt").string();
    const Result r = run(c.program, args + " " + extra);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "report was: " << r.err;
    // rfind with position 0 can match at the very start alone, so this holds when the report
    // begins with the program's name, as in "persona: ".
    EXPECT_EQ(r.err.rfind(std::string(c.program) + ": ", 0), 0u) << "report does not name the program: " << r.err;
    EXPECT_EQ(slurp(state), before) << "the state file changed";
  }
}

// A good state for persona beside a lesson file; persona switches at once.
fs::path good_state(const testkit::TempDir& dir) {
  dir.write("UN3A.DAT", testkit::records({"hello"}));
  vpc::Machine m;
  lesson::complete_block(m.block);
  m.block.set("true_value", -1.0f);
  m.block.set("return_program", std::string("driver"));
  m.drives.map('C', dir.path());
  const auto state = dir.path() / "state.json";
  // Saved last, once the block and the drive are filled in, since later changes to m would not
  // reach the file. The path returned lies inside dir, so the caller's TempDir has to outlive its
  // use.
  vpc::save_state(m, state);
  return state;
}

// The files a program is given that are not what they claim, or are outputs
// that would replace an input: each is refused by name before anything is
// written, and never read without bound or waited on.
TEST(FaultTable, FilesAreRefusedByNameAndTheStateStays) {
  // Unlike Case, a row here gets its folder at run time through setup, so it can make FIFOs,
  // folders and modes and return real paths without placeholders. setup runs after good_state and
  // before the snapshot.
  struct FileCase {
    const char* name;
    // Prepares the folder (state.json is a good state) and gives the options after --state.
    std::function<std::string(const testkit::TempDir&, const fs::path& state)> setup;
    int status;
    std::vector<std::string> message;  // each expected in the report
  };
  // Edits the saved text directly because some faults cannot go through a json object: 1e400 is
  // beyond the range of a double. The search text must match the saved spelling and spacing
  // exactly, as in "beeps": 0, so a change in how states are written shows up here first.
  auto replace = [](const fs::path& state, const std::string& from, const std::string& to) {
    std::string text = slurp(state);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(state, std::ios::binary | std::ios::trunc) << text;
  };
  const std::vector<FileCase> cases = {
      {"lists nested 100,000 deep",
       [](auto&, const fs::path& state) {
         // 100,000 levels against the limit of 32 named in the report. The brackets are balanced,
         // so depth is the fault and not a missing end.
         std::ofstream(state, std::ios::binary | std::ios::trunc)
             << "{\"a\":" << std::string(100000, '[') << std::string(100000, ']') << ",\"b\":0}";
         return std::string();
       },
       2,
       {"state.json: lists and objects nest more than 32 deep"}},
      {"a number too large for any type",
       [&](auto&, const fs::path& state) {
         replace(state, "\"beeps\": 0", "\"beeps\": 1e400");
         return std::string();
       },
       2,
       {"state.json: not valid JSON", "a number is too large", "1e400"}},
      {"bytes after the JSON",
       [](auto&, const fs::path& state) {
         // The length 8 is needed: one NUL and the seven letters of "garbage". Without it the
         // string would end at the NUL and nothing would be appended. Append mode keeps the good
         // JSON in front, so the fault is purely what follows it.
         std::ofstream(state, std::ios::binary | std::ios::app) << std::string("\0garbage", 8);
         return std::string();
       },
       2,
       {"state.json: a NUL byte at byte"}},
      {"the state file is a folder",
       [](const testkit::TempDir& dir, auto&) {
         fs::create_directories(dir.path() / "folder");
         // The loop has already put --state with the good file on the line, so this adds a second
         // --state. The row expects the later one to be the one that is read and reported.
         return "--state " + (dir.path() / "folder").string();
       },
       2,
       {"folder: cannot be read: it is a folder"}},
      {"the key script is a folder",
       [](const testkit::TempDir& dir, auto&) {
         fs::create_directories(dir.path() / "keys");
         return "--keys " + (dir.path() / "keys").string();
       },
       2,
       {"keys: cannot be read: it is a folder"}},
      {"the key script is a device without end",
       [](auto&, auto&) { return std::string("--keys /dev/zero"); },
       2,
       {"/dev/zero: cannot be read: it is a device"}},
      {"the key script is a FIFO nobody writes",
       [](const testkit::TempDir& dir, auto&) {
         // Opening a FIFO for reading blocks until a writer comes, and none does here. The refusal
         // must therefore come from looking at the file's type before a blocking open.
         EXPECT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
         return "--keys " + (dir.path() / "fifo").string();
       },
       2,
       {"fifo: cannot be read: it is a FIFO"}},
      {"a NUL in the key script",
       [](const testkit::TempDir& dir, auto&) {
         // The explicit length 3 keeps the NUL and the b after it; a plain literal would stop
         // after the a.
         return "--keys " + dir.write("nul.txt", std::string("a\0b", 3)).string();
       },
       2,
       {"control character 0", "a NUL byte types no key"}},
      {"--dump names the state file",
       [](auto&, const fs::path& state) { return "--dump " + state.string(); },
       2,
       {"state.json: the --dump file would replace the state file"}},
      {"--png names the key script",
       [](const testkit::TempDir& dir, auto&) {
         const auto keys = dir.write("keys.txt", "a");
         return "--keys " + keys.string() + " --png " + keys.string();
       },
       2,
       {"keys.txt: the --png file would replace the key script"}},
      {"--dump and --png name one file",
       [](const testkit::TempDir& dir, auto&) {
         // Neither output exists yet, so the two options have to be recognised as one file without
         // an existing file to compare.
         const auto out = (dir.path() / "out").string();
         return "--dump " + out + " --png " + out;
       },
       2,
       {"the --png file and the --dump file are the same file"}},
      {"--dump names a folder",
       [](const testkit::TempDir& dir, auto&) {
         fs::create_directories(dir.path() / "shots");
         return "--dump " + (dir.path() / "shots").string();
       },
       2,
       {"shots: is a folder; only a regular file is replaced"}},
      {"a read-only state file",
       [](auto&, const fs::path& state) {
         // The mode becomes 0444. Root may write to such a file anyway, so when the tests run as
         // root the refusal can come only from checking the mode, not from a failed write.
         fs::permissions(state, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return std::string();
       },
       2,
       {"state.json: is read-only; it is not replaced"}},
      {"a file name with a code page character",
       [&](auto&, const fs::path& state) {
         replace(state, "\"file1\": null", "\"file1\": {\"name\": \"C:CAF\u00c9.DAT\", \"record_length\": 40}");
         return std::string();
       },
       2,
       {"File not found: C:CAF\xc3\x89.DAT"}},
      {"another program holds the state file",
       [](auto&, auto&) { return std::string("HOLD-LOCK"); },
       2,
       {"state.json: another program is running on this state file"}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    const fs::path state = good_state(dir);
    std::string extra = c.setup(dir, state);
    // Declared outside the if so that the lock lasts until the end of the iteration and is still
    // held while persona runs. Inside the block it would be released before the run.
    std::optional<vpc::FileLock> other;
    // HOLD-LOCK is a signal to this loop and not an option. It is cleared so that persona sees a
    // plain, good command line and the lock is the one obstacle.
    if (extra == "HOLD-LOCK") {
      other.emplace(state);
      extra.clear();
    }
    const std::string before = slurp(state);
    const auto mode_before = fs::status(state).permissions();
    // A read that waited for a FIFO's writer would hang here: timeout ends it.
    const Result r = run("persona", "--state " + state.string() + " " + extra);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const auto& m : c.message) EXPECT_NE(r.err.find(m), std::string::npos) << "report was: " << r.err;
    EXPECT_EQ(r.err.find('\x82'), std::string::npos) << "a raw code page byte reached the terminal";
    // A plain truth check instead of EXPECT_EQ keeps a failure from printing both texts, which in
    // the nested-lists row are over 200,000 bytes long.
    EXPECT_TRUE(slurp(state) == before) << "the state file changed";
    EXPECT_EQ(fs::status(state).permissions(), mode_before);
    // Looks for any name containing .tmp, so a save that started and was then given up is caught
    // even when the state file itself is unchanged.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
  }
}

// The state file as a link: the link stays a link and the file it leads to
// gets the new state; the save keeps the file's mode.
TEST(FaultTable, AStateFileLinkIsFollowedAndItsTargetReplaced) {
  testkit::TempDir dir;
  const fs::path state = good_state(dir);
  // Mode 0600 differs from the 0644 that a new file gets under the common umask of 022, so a save
  // that forgot to carry the mode over would be noticed below.
  fs::permissions(state, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path link = dir.path() / "link.json";
  fs::create_symlink(state, link);
  const std::string before = slurp(state);
  const Result r = run("persona", "--state " + link.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a regular file";
  // Read through the real path, not the link. Reading the link would show the new state even if
  // the link had been replaced by a regular file.
  EXPECT_NE(slurp(state), before) << "the link's target kept the old state";
  EXPECT_EQ(fs::status(state).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// `lesson build`: outputs that are devices, FIFOs, folders or inputs are
// refused before anything is written; nothing is left behind.
TEST(FaultTable, BuildRefusesOutputsThatWouldDestroySomething) {
  struct BuildCase {
    const char* name;
    // Makes whatever the case needs inside the copied lesson folder and returns the path for
    // --out. It is called before the snapshot, so what it makes or changes counts as the starting
    // point.
    std::function<std::string(const fs::path& lesson)> out;  // the --out FILE
    std::string message;
  };
  const std::vector<BuildCase> cases = {
      {"a FIFO (as /dev/null would be a device)",
       [](const fs::path& l) {
         EXPECT_EQ(::mkfifo((l / "pipe").c_str(), 0600), 0);
         return (l / "pipe").string();
       },
       "pipe: is a FIFO; only a regular file is replaced"},
      {"a device (a node like /dev/null's, made here; a FIFO where mknod is not allowed)",
       [](const fs::path& l) {
         // Making a device node needs privileges, so an ordinary user falls back to a FIFO under
         // the same name. That is why this row's message stops at "null: is a ": it has to fit
         // both kinds.
         if (::mknod((l / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           EXPECT_EQ(::mkfifo((l / "null").c_str(), 0600), 0);
         }
         return (l / "null").string();
       },
       "null: is a "},
      {"a folder", [](const fs::path& l) { return (l / "sub").string(); }, "sub: is a folder"},
      {"the lesson source", [](const fs::path& l) { return (l / "lesson.src").string(); },
       "the built record file would replace the lesson source"},
      {"the lesson script", [](const fs::path& l) { return (l / "lesson.toml").string(); },
       "the built record file would replace the lesson script"},
      {"the frame index itself", [](const fs::path& l) { return (l / "un3a.idx").string(); },
       "its frame index and the built record file are the same file"},
      {"a read-only file",
       [](const fs::path& l) {
         // The demo's own un3a.dat is made read-only, so this row tries to rebuild over a record
         // file that is already there.
         fs::permissions(l / "un3a.dat", fs::perms::owner_read);
         return (l / "un3a.dat").string();
       },
       "un3a.dat: is read-only"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    const fs::path lesson = dir.path() / "demo";
    // The build writes beside its source when it succeeds, so it works on a copy and a failing
    // test cannot damage the demo in the source tree.
    fs::copy(fs::path(LPC_SOURCE_DIR) / "lessons/demo", lesson, fs::copy_options::recursive);
    fs::create_directories(lesson / "sub");
    const std::string out = c.out(lesson);
    // Maps file names to contents, so one comparison finds files that were added, removed or
    // changed. symlink_status keeps FIFOs and devices out: slurp on a FIFO would wait for a writer
    // and hang the test itself.
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(lesson))
      if (fs::is_regular_file(fs::symlink_status(e.path()))) before[e.path().filename().string()] = slurp(e.path());
    const Result r = run("lesson", "build " + (lesson / "lesson.src").string() + " --out " + out);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(lesson))
      if (fs::is_regular_file(fs::symlink_status(e.path()))) after[e.path().filename().string()] = slurp(e.path());
    EXPECT_EQ(after, before) << "a file was written, replaced or left behind";
    EXPECT_TRUE(fs::is_directory(lesson / "sub"));
    // The pipe is not in the maps, so its survival needs a check of its own. The case is picked by
    // the start of its name, so the names in the table carry meaning here.
    if (std::string(c.name).rfind("a FIFO", 0) == 0) {
      EXPECT_TRUE(fs::is_fifo(lesson / "pipe"));
    }
    if (std::string(c.name).rfind("a device", 0) == 0) {
      EXPECT_FALSE(fs::is_regular_file(lesson / "null")) << "the device was replaced by a regular file";
      EXPECT_FALSE(fs::exists(lesson / "null.idx")) << "an index was made beside the device";
    }
  }
}

// A full disk: the build says so, names the file and the cause, and leaves no
// empty record file and no temp file. The disk is a small tmpfs where this
// machine lets us mount one, else a file size limit (ulimit -f) in the child.
TEST(FaultTable, BuildOnAFullDiskFailsAndLeavesNothing) {
  testkit::TempDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directories(disk);
  // The mount is tried only as root, and it may fail even then, for example in a container without
  // the right to mount. mounted records which limit is in force, and the limit, the expected cause
  // and the unmount below all follow it.
  const bool mounted = ::geteuid() == 0 && ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") == 0;
  std::string source = "@frame big\n";
  // 4,000 lines at 40 bytes a record make about 160,000 bytes, far beyond both the 16 KiB disk and
  // the file size limit. The source is written outside the small disk, so the test's own file does
  // not fill it.
  for (int i = 0; i < 4000; ++i) source += "Line " + std::to_string(i) + " of a big lesson.\n";
  const fs::path src = dir.write("big.src", source);
  // The limit must be set in the shell that starts the build, so this test makes its own command
  // line rather than using run. Passing a file size limit also raises SIGXFSZ, which kills a
  // process by default; the expected exit status 1 and "File too large" need the build to outlive
  // that signal.
  const std::string limit = mounted ? "" : "ulimit -f 8; ";
  const std::string cmd = limit + std::string(LPC_BIN_DIR) + "/lesson build " + src.string() + " --out " +
                          (disk / "un3a.dat").string() + " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string err;
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) err += buf;
  const int st = p ? pclose(p) : -1;
  // Listed while the disk is still mounted, since unmounting hides its contents. The unmount then
  // comes before the checks and before dir is destroyed, because a mount point cannot be removed.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
  if (mounted) ::umount(disk.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << err;
  EXPECT_NE(err.find("un3a.dat: cannot be written"), std::string::npos) << err;
  EXPECT_NE(err.find(mounted ? "No space left on device" : "File too large"), std::string::npos) << err;
  // The streamed part is evaluated only when the check fails, and then left has at least one
  // entry, so front() is valid.
  EXPECT_TRUE(left.empty()) << "left on the full disk: " << left.front();
}

// `lesson check` reports first what the runner would refuse at play time.
TEST(FaultTable, CheckReportsWhatTheRunnerWouldRefuse) {
  testkit::TempDir dir;
  const fs::path lesson = dir.path() / "big";
  fs::create_directories(lesson);
  // 40,000 frames of one record: the last frames start past record 32767.
  std::string src, toml = "title = \"Big\"\n";
  // Each frame is one line of text and takes one record, so frame i starts at record i and f40000
  // starts at 40000. Only the first and last frames go into the script: one that fits and one that
  // does not.
  for (int i = 1; i <= 40000; ++i) {
    src += "@frame f" + std::to_string(i) + "\nText.\n";
    if (i == 1 || i == 40000) toml += "[[frame]]\nlabel = \"f" + std::to_string(i) + "\"\nmodule = \"wframe\"\n";
  }
  std::ofstream(lesson / "lesson.src") << src;
  std::ofstream(lesson / "lesson.toml") << toml;
  // The build has to succeed: 40,000 records of 40 bytes are 1,600,000 bytes, well under the size
  // limit. The start past 32767 is for check to find.
  ASSERT_EQ(run("lesson", "build " + lesson.string()).status, 0);
  // run throws standard output away, so the check goes through run_command, and the echo adds the
  // exit status to the same text.
  const std::string out =
      testkit::run_command(std::string(LPC_BIN_DIR) + "/lesson check " + lesson.string() + "; echo status $?");
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
  EXPECT_NE(out.find("frame \"f40000\" (wframe): Overflow: frame_first = 40000 does not round into -32768..32767"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("frame \"f1\" (wframe): Overflow"), std::string::npos) << out;

  // A record file past the 16 MB the programs open: build refuses it, check reports it.
  std::string huge = "@frame huge\n";
  // 430,000 records of 40 bytes give 17,200,000 bytes, just over 16 x 1024 x 1024 = 16,777,216.
  // Both figures appear in the expected report, so a change of the count here must be carried into
  // the message.
  for (int i = 0; i < 430000; ++i) huge += "x\n";
  const fs::path huge_src = dir.write("huge.src", huge);
  const Result b = run("lesson", "build " + huge_src.string() + " --out " + (dir.path() / "huge.dat").string());
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.err.find("builds a record file of 17200000 bytes; the programs open 16777216 bytes at most"),
            std::string::npos)
      << b.err;
  EXPECT_FALSE(fs::exists(dir.path() / "huge.dat"));
}

// lesson shots must not pour its files among the lesson's own.
TEST(FaultTable, ShotsRefuseTheLessonFolderAsTheirFolder) {
  testkit::TempDir dir;
  const fs::path lesson = dir.path() / "demo";
  fs::copy(fs::path(LPC_SOURCE_DIR) / "lessons/demo", lesson, fs::copy_options::recursive);
  const size_t files = std::distance(fs::directory_iterator(lesson), fs::directory_iterator());
  // The /. at the end makes the output path differ in spelling from the lesson folder while naming
  // the same place, so comparing the two texts would not be enough to refuse it.
  const Result r = run("lesson", "shots " + lesson.string() + " --keys " + (lesson / "demo-keys.txt").string() +
                                     " --out " + lesson.string() + "/.");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("the shots folder would replace the lesson folder; give another folder"), std::string::npos)
      << r.err;
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(lesson), fs::directory_iterator())), files);
}

// The runner's --dump and --png may not replace a file of the lesson.
TEST(FaultTable, PlayOutputsMayNotReplaceTheLessonsFiles) {
  testkit::TempDir dir;
  const fs::path lesson = dir.path() / "demo";
  fs::copy(fs::path(LPC_SOURCE_DIR) / "lessons/demo", lesson, fs::copy_options::recursive);
  const std::string play = "--lesson " + lesson.string() + " --keys " + (lesson / "demo-keys.txt").string();
  // Each options string starts with a blank because it is appended directly to play. The three
  // rows cover a source file, a built file and a file named by another option of the same command.
  const struct {
    std::string options, message;
  } cases[] = {
      {" --dump " + (lesson / "lesson.src").string(), "lesson.src: the --dump file would replace the lesson source"},
      {" --png " + (lesson / "un3a.dat").string(), "un3a.dat: the --png file would replace the lesson's record file"},
      {" --dump " + (lesson / "demo-keys.txt").string(), "the --dump file would replace the key script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // The three files are joined into one text, so whichever of them an output replaced, the
    // single comparison after the run would fail.
    const std::string before =
        slurp(lesson / "lesson.src") + slurp(lesson / "un3a.dat") + slurp(lesson / "demo-keys.txt");
    const Result r = run("lesson", play + c.options);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(slurp(lesson / "lesson.src") + slurp(lesson / "un3a.dat") + slurp(lesson / "demo-keys.txt") == before);
  }
}

// Learner data on the command line is held to what the lesson's sign-in
// would take, before the lesson starts.
TEST(FaultTable, LearnerOptionsAreCheckedLikeTheSignIn) {
  // The demo is used in place, without a copy, because every row is expected to be refused on the
  // command line before the lesson starts.
  const std::string demo = std::string(LPC_SOURCE_DIR) + "/lessons/demo";
  const std::string play = "--lesson " + demo + " --keys " + demo + "/demo-keys.txt ";
  // Abcdefghijklmnopq has 17 letters, one more than the sign-in's 16, so the first rows test the
  // limit at its edge. --name is reported as learner_a, the field it fills.
  const struct {
    std::string options, message;
  } cases[] = {
      {"--name Abcdefghijklmnopq",
       "learner_a \"Abcdefghijklmnopq\" has 17 characters; this lesson's sign-in takes at most 16"},
      {"--learner e=Abcdefghijklmnopq", "learner_e \"Abcdefghijklmnopq\" has 17 characters"},
      {"--sex male", "--sex: \"male\" is not M or F"},
      {"--learner sex=x", "--learner: \"x\" is not M or F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const Result r = run("lesson", play + c.options);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// The lesson's own files as FIFOs or folders: refused by name at once, never
// waited on and never read as empty.
TEST(FaultTable, LessonFilesThatAreNotFilesAreRefusedByName) {
  const struct {
    const char* file;
    bool fifo;  // else a folder
    std::string message;
  } cases[] = {
      {"lesson.toml", true, "lesson.toml: cannot be read: it is a FIFO, not a regular file"},
      {"lesson.toml", false, "lesson.toml: cannot be read: it is a folder, not a regular file"},
      {"un3a.idx", true, "un3a.idx: cannot be read: it is a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.fifo ? " as a FIFO" : " as a folder"));
    testkit::TempDir dir;
    const fs::path lesson = dir.path() / "demo";
    fs::copy(fs::path(LPC_SOURCE_DIR) / "lessons/demo", lesson, fs::copy_options::recursive);
    // The regular file has to go first: neither mkfifo nor create_directories can make its entry
    // over an existing file. The rest of the demo stays whole, so the replaced file is the one
    // fault.
    fs::remove(lesson / c.file);
    if (c.fifo)
      ASSERT_EQ(::mkfifo((lesson / c.file).c_str(), 0600), 0);
    else
      fs::create_directories(lesson / c.file);
    // If the program did wait on a FIFO, timeout inside run would end it with 124, and the status
    // check would fail instead of the suite hanging.
    const Result r = run("lesson", "--lesson " + lesson.string() + " --keys " + (lesson / "demo-keys.txt").string());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A file the learner may not read is "Permission denied", not "File not
// found". Root reads everything, so as root the program runs as nobody.
TEST(FaultTable, APermissionErrorIsSaidAsSuch) {
  testkit::TempDir dir;
  const fs::path state = good_state(dir);
  json j = json::parse(slurp(state));
  // The good state names no lesson file, so file1 is pointed at UN3A.DAT to make persona open the
  // file whose permissions are taken away next.
  j["file1"] = {{"name", "C:UN3A.DAT"}, {"record_length", 40}};
  std::ofstream(state, std::ios::trunc) << j.dump(1);
  fs::permissions(dir.path() / "UN3A.DAT", fs::perms::none);
  // Gives the folder mode 0755. Another user needs the search right to reach the files inside;
  // without it the refusal would come from the folder rather than from UN3A.DAT.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  // Mode 000 stops even the file's owner, so an ordinary user needs no change of identity. setpriv
  // is put in front only for root, whom the mode would not stop.
  const std::string cmd = std::string(::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
                          LPC_BIN_DIR "/persona --state " + state.string() + " 2>&1 >/dev/null";
  const std::string before = slurp(state);
  // The redirections belong to the persona command alone, so the text holds its standard error
  // followed by the status line from echo.
  const std::string out = testkit::run_command(cmd + "; echo status $?");
  EXPECT_NE(out.find("state.json: file1: Permission denied: C:UN3A.DAT"), std::string::npos) << out;
  EXPECT_NE(out.find("status 2"), std::string::npos) << out;
  EXPECT_TRUE(slurp(state) == before);
}

}  // namespace
