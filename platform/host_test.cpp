// Program switching in one process: the table, run_one and run_until, and
// what a switch carries over to the next program.
#include "platform/host.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/error.h"
#include "tests/testkit.h"

namespace {

// Gives the error's text, or a marker when nothing is thrown. The marker matches no expected
// message and does not contain "no name", so a missing error fails the find check below as well.
std::string report(const std::function<void()>& op) {
  try {
    op();
  } catch (const vpc::PlatformError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(Host, TableByName) {
  vpc::ProgramTable t;
  t.add("b", [](vpc::Machine& m) { m.switch_program("a"); });
  t.add("a", [](vpc::Machine& m) { m.switch_program("b"); });
  EXPECT_TRUE(t.contains("a"));
  EXPECT_FALSE(t.contains("A")) << "program names are exact";
  // Names come back sorted: b was added before a.
  EXPECT_EQ(t.names(), (std::vector<std::string>{"a", "b"}));
}

TEST(Host, UnknownProgramsAndProgramsThatDoNotSwitchAreErrors) {
  testkit::Bench bench;
  vpc::ProgramTable t;
  t.add("quiet", [](vpc::Machine&) {});
  t.add("to_nowhere", [](vpc::Machine& m) { m.switch_program("nowhere"); });
  t.add("unnamed", [](vpc::Machine& m) { m.switch_program(""); });
  EXPECT_EQ(report([&] { vpc::run_one(t, bench.machine, "zzz"); }), "Program not found: zzz");
  EXPECT_EQ(report([&] { vpc::run_one(t, bench.machine, "quiet"); }),
            "Illegal function call: program quiet ended without switching to another");
  // run_one does not look up the program it switches to, so an unknown name is a plain result
  // here. run_until goes on to run that name, and the lookup fails there.
  EXPECT_EQ(vpc::run_one(t, bench.machine, "to_nowhere"), "nowhere") << "run_one only reports the name";
  EXPECT_EQ(report([&] { vpc::run_until(t, bench.machine, "to_nowhere", "never"); }), "Program not found: nowhere");
  EXPECT_NE(report([&] { vpc::run_one(t, bench.machine, "unnamed"); }).find("no name"), std::string::npos);
}

TEST(Host, ASwitchCarriesBlockFileOneScreenAndKeysAndNothingElse) {
  testkit::Bench bench({"rec one", "rec two"});
  vpc::ProgramTable t;
  // Static, so that the lambda can count without a capture. It outlives the test body, hence the
  // reset, which keeps the count right when the test is repeated in one process.
  static int first_runs = 0;
  first_runs = 0;
  t.add("first", [](vpc::Machine& m) {
    ++first_runs;
    m.block.set("note", std::string("from first"));
    // Leaves "rec two" in the record buffer. The second program looks at the buffer before it
    // reads anything itself, which shows that the content came over.
    m.read_record(2);
    m.screen.set_colours(14, 1);
    m.screen.move_cursor(3, 4);
    m.screen.put_text("left by first");
    m.keyboard.type(vpc::Key::ch('k'));
    m.keyboard.type(vpc::Key::ext(vpc::scan::F1));
    m.switch_program("second");
  });
  t.add("second", [](vpc::Machine& m) {
    std::string seen = std::get<std::string>(*m.block.find("note"));
    seen += "|" + m.record_buffer().substr(0, 7);
    m.read_record(1);  // file 1 is still open
    seen += "|" + m.record_buffer().substr(0, 7);
    // Columns count from 1 and the string from 0, so text put at column 4 starts at index 3; "left
    // by first" is 13 characters long. The cursor therefore ends at column 4 + 13 = 17.
    seen += "|" + m.screen.row_text(0, 3).substr(3, 13);
    seen += "|" + std::to_string(m.screen.cursor().col) + "," + std::to_string(m.screen.foreground());
    seen += "|" + m.poll_key();
    // An extended key arrives as two values, a 0 and then its scan code, so F1 takes two waits and
    // gives 0 and 59.
    const int lead = m.wait_key();
    const int scan = m.wait_key();
    seen += "|" + std::to_string(lead) + "," + std::to_string(scan);
    m.block.set("note", seen);
    m.switch_program("done");
  });
  EXPECT_EQ(vpc::run_until(t, bench.machine, "first", "done"), "done");
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(std::get<std::string>(*bench.machine.block.find("note")),
            "from first|rec two|rec one|left by first|17,14|k|0,59");
  EXPECT_EQ(bench.machine.next_program(), "done");
}

TEST(Host, RunUntilStopsAtTheNameOrAfterMaxSwitches) {
  testkit::Bench bench;
  vpc::ProgramTable t;
  t.add("loop", [](vpc::Machine& m) {
    // The block has no count on the first run, so it starts at 0. Each run adds 1, which makes the
    // final value the number of programs run.
    auto* n = m.block.find("count");
    const float c = n ? std::get<float>(*n) : 0.0f;
    m.block.set("count", c + 1);
    m.switch_program("loop");
  });
  // The stop name is not reached, so the limit of 5 ends the loop; the name of the program that
  // would run next is returned, without an error.
  EXPECT_EQ(vpc::run_until(t, bench.machine, "loop", "never", 5), "loop");
  EXPECT_EQ(std::get<float>(*bench.machine.block.find("count")), 5.0f);
}

TEST(Host, EveryProgramStartsWithNoEmptyPollBehindIt) {
  // The first program polls once and finds nothing; the second's first empty
  // poll must not count as the second in a row, or it would take a scripted key.
  testkit::Bench bench({}, "s");
  vpc::ProgramTable t;
  t.add("poller", [](vpc::Machine& m) {
    m.block.set("got", m.poll_key());
    m.switch_program("next");
  });
  // Each run makes one empty poll. Were the count of empty polls kept across the switch, the
  // second run would make it two and take the "s".
  EXPECT_EQ(vpc::run_one(t, bench.machine, "poller"), "next");
  EXPECT_EQ(vpc::run_one(t, bench.machine, "poller"), "next");
  EXPECT_EQ(std::get<std::string>(*bench.machine.block.find("got")), "");
  // The key is still in the script and nothing waited for one, so the empty result did not use up
  // any input.
  EXPECT_EQ(bench.front.remaining(), 1u);
  EXPECT_EQ(bench.front.waits(), 0);
}

}  // namespace
