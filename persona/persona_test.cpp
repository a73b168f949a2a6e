// persona and persona2: the slot table, the quit path, and a run through the
// program executable on a machine state file.
#include "persona/persona.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/frame_text.h"
#include "common/shared_block.h"
#include "platform/state_file.h"
#include "tests/testkit.h"

namespace {

using json = nlohmann::ordered_json;

// A bench whose block holds distinct learner texts and old slot texts, so that
// every copy and every untouched slot shows.
struct Fixture {
  // The keys are the script that a pending pause reads; without them a test must not reach a pause
  // that waits.
  explicit Fixture(const std::string& keys = "") : bench({}, keys) {
    // SharedBlock works on the block it is given, so these assignments land in the bench's
    // machine.
    lesson::SharedBlock b(bench.machine.block);
    b.learner_a = "Ann";
    b.learner_b = "Widgets Ltd";
    b.learner_c = "reduce costs";
    b.learner_d = "the X100";
    b.learner_e = "faster";
    b.learner_f = "cheaper";
    b.learner_sex = "M";
    // Slots 0 to 9 get "old0" to "old9", so a slot that is wrongly written, or wrongly skipped,
    // can be told by its text.
    for (int i = 0; i < 10; ++i) b.slot(i) = "old" + std::to_string(i);
    b.prompt_pos = "2539";
    b.prompt_text = "->";
    b.default_pause = 3;
    // A field that the lesson programs do not name; whole-block comparisons then show that it
    // survives the run.
    bench.machine.block.add("driver_mark", std::string("kept"));
  }
  testkit::Bench bench;
  vpc::Block& block() { return bench.machine.block; }
};

// The block as the table says it leaves the run (pause 0, quit_flag false).
vpc::Block expected_after(vpc::Block b, bool all_six, const std::string& his, const std::string& him) {
  // b is the function's own copy, so writing through e changes the result and not the caller's
  // block.
  lesson::SharedBlock e(b);
  e.slot(2) = e.learner_a;
  e.slot(3) = e.learner_b;
  e.slot(4) = e.learner_c;
  e.slot(5) = e.learner_d;
  // Slots 6 to 9 belong to persona alone; after persona2 they keep their old texts.
  if (all_six) {
    e.slot(6) = e.learner_e;
    e.slot(7) = e.learner_f;
    e.slot(8) = his;
    e.slot(9) = him;
  }
  e.pause_code = 0;
  return b;
}

// Only the exact text "M" gives "his" and "him". Lower case, a longer word, a space on either side
// and an empty text all give "her" for both slots.
TEST(Persona, PronounsFromLearnerSex) {
  struct Case {
    std::string sex, his, him;
  };
  const std::vector<Case> cases = {
      {"M", "his", "him"},  {"m", "her", "her"},  {"F", "her", "her"}, {"Male", "her", "her"},
      {" M", "her", "her"}, {"M ", "her", "her"}, {"", "her", "her"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("learner_sex \"" + c.sex + "\"");
    Fixture f;
    f.block().set("learner_sex", c.sex);
    // Taken after learner_sex is set and before the run, so that it differs from the starting
    // block only by the table.
    const vpc::Block expected = expected_after(f.block(), true, c.his, c.him);
    EXPECT_EQ(f.bench.run(lesson::run_persona), "driver");
    EXPECT_TRUE(f.block() == expected);
  }
}

TEST(Persona, WritesExactlyTheTableAfterThePause) {
  for (bool all_six : {true, false}) {
    SCOPED_TRACE(all_six ? "persona" : "persona2");
    // Two keys for one pause: the check that none remain shows that the pause consumed both the x
    // and the space.
    Fixture f("x ");
    vpc::Machine& m = f.bench.machine;
    m.screen.set_text_mode(40);
    // The same place as the fixture's prompt_pos "2539", row 25 and column 39, so the pause finds
    // its prompt there and can blank it.
    m.screen.move_cursor(25, 39);
    m.screen.put_text("->");
    f.block().set("pause_code", 1.0f);
    // A quit flag left from before does not stop this run: the pause that is served first sets it
    // to 0, and only then is it checked.
    f.block().set("quit_flag", -1.0f);
    vpc::Block expected = expected_after(f.block(), all_six, "his", "him");
    // The pause leaves its code in pause_mode, while pause_code itself ends as 0.
    expected.set("pause_mode", 1.0f);
    expected.set("quit_flag", 0.0f);
    EXPECT_EQ(f.bench.run(all_six ? lesson::run_persona : lesson::run_persona2), "driver");
    EXPECT_TRUE(f.block() == expected);
    EXPECT_EQ(f.bench.front.remaining(), 0u);
    EXPECT_EQ(f.bench.text_at(25, 39, 2), "  ");
    lesson::SharedBlock b(f.block());
    EXPECT_EQ(b.slot(6), all_six ? "faster" : "old6");
    EXPECT_EQ(b.slot(9), all_six ? "him" : "old9");
  }
}

// The two ways to quit, a key at the pause and a flag already set, both return to the driver with
// every slot unchanged.
TEST(Persona, QuitWritesNoSlot) {
  struct Case {
    std::string name;
    float pause_code;
    std::string keys;
    float quit_before;
  };
  // In the second case no pause is pending, so nothing resets the flag of -1 before the check.
  const std::vector<Case> cases = {{"Q at a mode-3 pause", 3, "Q", 0}, {"quit_flag already true", 0, "", -1}};
  for (auto program : {lesson::run_persona, lesson::run_persona2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Fixture f(c.keys);
      f.block().set("pause_code", c.pause_code);
      f.block().set("quit_flag", c.quit_before);
      vpc::Block expected = f.block();
      expected.set("pause_code", 0.0f);
      // Mode 3 is recorded for the pause that was served; the case without a pause ends with 0.
      expected.set("pause_mode", c.pause_code);
      expected.set("quit_flag", -1.0f);
      EXPECT_EQ(f.bench.run(program), "driver");
      EXPECT_TRUE(f.block() == expected);
    }
  }
}

// An empty text is copied like any other: slot 4 loses "old4", and a line that refers to it closes
// up around nothing.
TEST(Persona, AnEmptyLearnerTextEmptiesItsSlot) {
  Fixture f;
  f.block().set("learner_c", std::string());
  f.bench.run(lesson::run_persona2);
  lesson::SharedBlock b(f.block());
  EXPECT_EQ(b.slot(4), "");
  EXPECT_EQ(lesson::substitute_line("to &4.", b.subst), "to .");
}

// ---- through the program executable ----

json read_json(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

// The program's own executable on a state file; its exit status.
int run_executable(const std::string& program, const std::filesystem::path& state) {
  // The quotes keep a state path with spaces in one argument. The error output is dropped because
  // one test makes the program fail on purpose.
  const std::string cmd = std::string(LPC_BIN_DIR) + "/" + program + " --state '" + state.string() + "' 2>/dev/null";
  const int st = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked; -1 stands for
  // a shell that did not exit normally.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Compares the state file before and after field by field, so a change outside the expected slots
// fails under the name of its field.
TEST(PersonaProgram, StateFileChangesOnlyTheTableSlots) {
  struct Case {
    std::string program;
    std::vector<int> slots;
  };
  for (const Case& c : {Case{"persona", {2, 3, 4, 5, 6, 7, 8, 9}}, Case{"persona2", {2, 3, 4, 5}}}) {
    SCOPED_TRACE(c.program);
    Fixture f;
    f.block().set("learner_sex", std::string("F"));
    f.block().set("pause_code", 16.0f);
    const auto state = f.bench.dir.path() / "state.json";
    vpc::save_state(f.bench.machine, state);
    const json before = read_json(state);

    ASSERT_EQ(run_executable(c.program, state), 0);
    const json after = read_json(state);

    // Indexed by slot number. The first two entries are placeholders, as neither program writes
    // slot 0 or 1, and the last two are the pronouns for learner_sex "F".
    const std::vector<std::string> learner = {"",         "",       "Ann",     "Widgets Ltd", "reduce costs",
                                              "the X100", "faster", "cheaper", "her",         "her"};
    // The loop below walks the old fields only, so this size check is what catches a field that
    // the run added.
    ASSERT_EQ(after["block"].size(), before["block"].size());
    for (auto it = before["block"].begin(); it != before["block"].end(); ++it) {
      SCOPED_TRACE(it.key());
      json want = it.value();
      if (it.key() == "pause_code") want = 0.0;
      if (it.key() == "subst") {
        for (int s : c.slots) want[static_cast<size_t>(s)] = learner[static_cast<size_t>(s)];
      }
      EXPECT_EQ(after["block"][it.key()], want);
    }
    EXPECT_EQ(after["next_program"], "driver");
    // Outside the block only next_program may change; everything else in the file must come back
    // as it was saved.
    for (auto it = before.begin(); it != before.end(); ++it) {
      if (it.key() == "block" || it.key() == "next_program") continue;
      EXPECT_EQ(after[it.key()], it.value()) << it.key();
    }
  }
}

// The pause code 40000 makes the run fail before it finishes. The whole file is compared, so
// neither a cleared pause code nor a next program may have been saved.
TEST(PersonaProgram, AFailingRunWritesNothingBack) {
  Fixture f;
  f.block().set("pause_code", 40000.0f);
  const auto state = f.bench.dir.path() / "state.json";
  vpc::save_state(f.bench.machine, state);
  const json before = read_json(state);
  EXPECT_EQ(run_executable("persona", state), 1);  // the platform's report
  EXPECT_EQ(read_json(state), before);
}

}  // namespace
