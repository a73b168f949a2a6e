// A program as its own executable, on a small table of test programs: a
// switch writes the state back, every failure leaves the file byte for byte.
#include "cli/program_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "modules/registry.h"
#include "platform/error.h"
#include "platform/state_file.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace {

using testkit::slurp;

// Builds a table of small programs that end a run by a switch, a wait for a key, a platform error,
// a plain return or a stray exception, and runs them in this process through
// run_program_executable. The fixture first saves a machine as a real state file in a temporary
// folder; run() then returns the exit status with the captured stderr, and reload() reads the file
// into a fresh machine. The tests thus judge a run by its status, its report and the files it
// leaves. The last test works without the fixture, on the real program table and a copy of the
// bundled example.
vpc::ProgramTable test_programs() {
  vpc::ProgramTable t;
  t.add("hop", [](vpc::Machine& m) {
    // The reference points into the block, so the addition changes the stored value itself; "hops"
    // must already be there as a float.
    auto& hops = std::get<float>(*m.block.find("hops"));
    hops += 1;
    // Needs no open call, because the state file carries the record file opened in SetUp; record 2
    // is "two", which makes the screen text "hopped two".
    m.read_record(2);
    m.screen.move_cursor(5, 1);
    m.screen.put_text("hopped " + m.record_buffer().substr(0, 3));
    m.switch_program("back");
  });
  t.add("waits", [](vpc::Machine& m) {
    m.block.set("key", std::string(1, m.wait_key()));
    m.switch_program("back");
  });
  // Changes the block and the screen before it fails, so the tests can tell that the 99 stays out
  // of the state file while "half drawn" still reaches the dump.
  t.add("boom", [](vpc::Machine& m) {
    m.block.set("hops", 99.0f);
    m.screen.move_cursor(2, 1);
    m.screen.put_text("half drawn");
    vpc::fail(vpc::kIllegalFunctionCall, "boom");
  });
  // Returns without naming a next program, which the command must report as a platform error, not
  // as a switch.
  t.add("stays", [](vpc::Machine&) {});
  // Throws a standard exception instead of calling vpc::fail, to reach the internal error status.
  t.add("throws", [](vpc::Machine&) { throw std::logic_error("a fault"); });
  return t;
}

struct ProgramRun : ::testing::Test {
  testkit::TempDir dir;
  fs::path state;
  // The order matters: the data file is written and drive C mapped before open_records looks for
  // it, and the save comes last so that the file holds the open records, both block values and the
  // queued q.
  void SetUp() override {
    dir.write("UN3A.DAT", testkit::records({"one", "two"}));
    vpc::Machine m;
    m.drives.map('C', dir.path());
    m.block.set("hops", 1.0f);
    // No test program touches this value, so finding it after a switch shows that a program passes
    // on what it does not use.
    m.block.set("driver_own", std::string("kept"));
    m.open_records("C:UN3A.DAT", 40);
    m.keyboard.type(vpc::Key::ch('q'));
    state = dir.path() / "state.json";
    vpc::save_state(m, state);
  }
  struct Outcome {
    int status;
    std::string err;
  };
  // Captures stderr only; a test that looks at stdout has to call the command itself.
  Outcome run(const std::string& program, std::vector<std::string> args) {
    testing::internal::CaptureStderr();
    const int status = lesson::run_program_executable(test_programs(), program, args);
    return {status, testing::internal::GetCapturedStderr()};
  }
  vpc::Machine reload() {
    vpc::Machine m;
    vpc::load_state(m, state);
    return m;
  }
};

TEST_F(ProgramRun, ASwitchWritesTheStateBack) {
  const auto dump = dir.path() / "screen.txt";
  const Outcome r = run("hop", {"--state", state.string(), "--dump", dump.string()});
  ASSERT_EQ(r.status, lesson::kExitSwitched) << r.err;
  EXPECT_EQ(r.err, "");
  vpc::Machine m = reload();
  EXPECT_EQ(std::get<float>(*m.block.find("hops")), 2.0f);
  EXPECT_EQ(std::get<std::string>(*m.block.find("driver_own")), "kept");
  EXPECT_EQ(m.next_program(), "back");
  EXPECT_EQ(m.record_buffer(), testkit::records({"two"})) << "file 1 and its buffer carried over";
  EXPECT_EQ(m.keyboard.queued().size(), 1u) << "the key nobody took is still waiting";
  EXPECT_EQ(m.screen.row_text(0, 5).substr(0, 10), "hopped two");
  // The newline in front ties the text to the start of a dump line, since it was drawn at column
  // 1.
  EXPECT_NE(slurp(dump).find("\nhopped two"), std::string::npos);
  // Writing the state must leave no file with .tmp in its name in the folder.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // The written state is a good start for the next run.
  ASSERT_EQ(run("hop", {"--state", state.string()}).status, lesson::kExitSwitched);
  // SetUp stores 1 and each of the two runs adds 1, the second one starting from the file the
  // first wrote.
  EXPECT_EQ(std::get<float>(*reload().block.find("hops")), 3.0f);
}

TEST_F(ProgramRun, KeysComeFromTheStateFirstThenTheScript) {
  // No script is given, so the key can only be the q that SetUp queued; taking it leaves the saved
  // queue empty.
  ASSERT_EQ(run("waits", {"--state", state.string()}).status, lesson::kExitSwitched);
  EXPECT_EQ(std::get<std::string>(*reload().block.find("key")), "q");
  // With the queue empty the key has to come from the script, where the # line yields none and z
  // counts without a newline after it.
  const auto keys = dir.write("keys.txt", "# one key\nz");
  const Outcome r = run("waits", {"--state", state.string(), "--keys", keys.string()});
  ASSERT_EQ(r.status, lesson::kExitSwitched) << r.err;
  EXPECT_EQ(std::get<std::string>(*reload().block.find("key")), "z");
}

TEST_F(ProgramRun, EveryFailureLeavesTheStateFileAsItWas) {
  // The state after one key was taken: "waits" then finds the queue empty.
  ASSERT_EQ(run("waits", {"--state", state.string()}).status, lesson::kExitSwitched);
  const auto empty_keys = dir.write("empty.txt", "# nothing\n");
  // The unknown name stands on the second line, hence the ":2:" that its case expects in the
  // report.
  const auto bad_keys = dir.write("bad.txt", "a\n{Fly}");
  const auto bad_state = dir.write("bad.json", "{\"format\": ");
  const std::string st = state.string();
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"the platform's report",
       "boom",
       {"--state", st},
       lesson::kExitPlatformError,
       "boom: Illegal function call: boom"},
      {"no switch", "stays", {"--state", st}, lesson::kExitPlatformError, "stays: the program ended without switching"},
      {"key script ran out",
       "waits",
       {"--state", st, "--keys", empty_keys.string()},
       lesson::kExitKeysExhausted,
       "waits: the key script ran out"},
      {"no keys at all", "waits", {"--state", st}, lesson::kExitKeysExhausted, "none was left in the state file"},
      {"an internal fault", "throws", {"--state", st}, lesson::kExitInternalError, "throws: internal error: a fault"},
      {"no state file named", "hop", {}, lesson::kExitUsage, "hop: --state FILE is required"},
      {"unknown option", "hop", {"--state", st, "--colour"}, lesson::kExitUsage, "unknown option --colour"},
      {"option without its value", "hop", {"--state", st, "--keys"}, lesson::kExitUsage, "--keys needs a value"},
      {"bad key script",
       "hop",
       {"--state", st, "--keys", bad_keys.string()},
       lesson::kExitUsage,
       ":2: unknown key name {Fly}"},
      {"missing key script",
       "hop",
       {"--state", st, "--keys", "/no/such/keys"},
       lesson::kExitUsage,
       "/no/such/keys: cannot be read"},
      {"keys and terminal",
       "hop",
       {"--state", st, "--keys", empty_keys.string(), "--terminal"},
       lesson::kExitUsage,
       "cannot be used together"},
      {"program not in the table", "nosuch", {"--state", st}, lesson::kExitUsage, "nosuch: no such program"},
      {"dump cannot be written",
       "hop",
       {"--state", st, "--dump", "/no/such/folder/d.txt"},
       lesson::kExitUsage,
       "/no/such/folder/d.txt: cannot be written"},
  };
  // Taken after the run above used up the q. One snapshot serves all the cases, because each must
  // leave the file as it found it for the next.
  const std::string before = slurp(state);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = run(c.program, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A search from the end limited to position 0 matches only at the very start of the text.
    EXPECT_EQ(r.err.rfind(c.program + ": ", 0), 0u) << "the report names the program: " << r.err;
    EXPECT_EQ(slurp(state), before) << "the state file changed";
  }

  const std::string bad_before = slurp(bad_state);
  const Outcome r = run("hop", {"--state", bad_state.string()});
  EXPECT_EQ(r.status, lesson::kExitUsage);
  EXPECT_NE(r.err.find("not valid JSON"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(bad_state), bad_before);
}

TEST_F(ProgramRun, HelpAndVersionTouchNothing) {
  const std::string before = slurp(state);
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    testing::internal::CaptureStdout();
    const int status = lesson::run_program_executable(test_programs(), "hop", {"--state", state.string(), option});
    const std::string out = testing::internal::GetCapturedStdout();
    // Help and version share status 0 with a switch, so only the comparison of the file below
    // shows that no state was written.
    EXPECT_EQ(status, lesson::kExitSwitched);
    EXPECT_EQ(out.rfind(std::string(option) == "--help" ? "Runs the lesson program hop" : "hop ", 0), 0u) << out;
  }
  EXPECT_EQ(slurp(state), before);
}

TEST_F(ProgramRun, AFailedRunStillWritesItsDump) {
  const auto dump = dir.path() / "failed.txt";
  const std::string before = slurp(state);
  ASSERT_EQ(run("boom", {"--state", state.string(), "--dump", dump.string()}).status, lesson::kExitPlatformError);
  EXPECT_NE(slurp(dump).find("\nhalf drawn"), std::string::npos) << "the screen as the report left it";
  EXPECT_EQ(slurp(state), before);
}

// A driver of its own asks the program to show the prompt of the pause it
// carries out: drawn with the machine's glyphs, on a graphics page too.
TEST_F(ProgramRun, PromptIsShownBeforeTheProgramRuns) {
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    vpc::Machine m = reload();
    if (graphics) m.screen.set_graphics_mode();
    m.block.set("pause_code", 1.0f);
    m.block.set("prompt_text", std::string("->"));
    // The digits are row and column, two each: 2539 is row 25, column 39, near the right edge of
    // the 40-column graphics page, and 2579 is column 79 of the text screen.
    m.block.set("prompt_pos", std::string(graphics ? "2539" : "2579"));
    // With no key queued "waits" ends as exhausted, and a failed run leaves the file alone, so
    // both inner runs start from the same state.
    m.keyboard.clear();
    vpc::save_state(m, state);
    for (bool prompt : {false, true}) {
      const auto dump = dir.path() / "dump.txt";
      std::vector<std::string> args{"--state", state.string(), "--dump", dump.string()};
      if (prompt) args.push_back("--prompt");
      ASSERT_EQ(run("waits", args).status, lesson::kExitKeysExhausted);
      const std::string text = slurp(dump);
      const size_t at = text.find("->");
      ASSERT_EQ(at != std::string::npos, prompt) << text;
      if (prompt) {
        // The newlines before the prompt are those of the 3 header lines and of screen rows 1 to
        // 24.
        EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'), 3 + 24)
            << "row 25, after the mode, cursor and text: lines";
        // Counts the characters before the prompt on its line: column 39 has 38 in front of it,
        // column 79 has 78.
        EXPECT_EQ(at - text.rfind('\n', at) - 1, graphics ? 38u : 78u) << "the column of prompt_pos";
      }
    }
  }
}

TEST(ExampleState, PersonaRunsAndSwitchesOnTheBundledExample) {
  testkit::TempDir dir;
  const fs::path copy = dir.path() / "state.json";
  // A run that switches writes its state back, so it gets a copy and the example itself stays
  // unchanged.
  fs::copy_file(fs::path(LPC_SOURCE_DIR) / "examples" / "persona" / "state.json", copy);
  testing::internal::CaptureStderr();
  const int status = lesson::run_program_executable(lesson::module_programs(), "persona", {"--state", copy.string()});
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, lesson::kExitSwitched) << err;
  vpc::Machine m;
  vpc::load_state(m, copy);
  EXPECT_EQ(m.next_program(), "driver");
  const auto& subst = std::get<vpc::TextList>(*m.block.find("subst"));
  EXPECT_EQ(subst[2], "Pat Smith");
  EXPECT_EQ(subst[8], "her");
}

}  // namespace
