// Bad input at the program interface: each case gets a clear message naming
// the culprit, a non-zero exit, and the state file stays byte for byte.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/shared_block.h"
#include "platform/state_file.h"
#include "tests/testkit.h"

namespace {

using json = nlohmann::ordered_json;

using testkit::slurp;

struct Result {
  int status;
  std::string err;
};

Result run(const std::string& program, const std::string& args) {
  const std::string cmd = std::string(LPC_BIN_DIR) + "/" + program + " " + args + " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  const int st = p ? pclose(p) : -1;
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

struct Case {
  const char* name;
  const char* program;
  std::function<void(json&, const testkit::TempDir&)> change;  // mutates a good state
  std::string raw;                                              // or replaces the file with these bytes
  std::string extra_args;
  int status;
  std::string message;  // expected in the report
};

TEST(FaultTable, EachBadInputIsNamedAndNothingIsWritten) {
  const std::vector<Case> cases = {
      {"malformed JSON", "persona", nullptr, "{\"format\": ", "", 2, "not valid JSON"},
      {"empty file", "persona", nullptr, "", "", 2, "not valid JSON"},
      {"not an object", "persona", nullptr, "[1,2]", "", 2, "expected a JSON object"},
      {"wrong format", "persona", [](json& j, auto&) { j["format"] = "other"; }, "", "", 2, "format"},
      {"missing block", "persona", [](json& j, auto&) { j.erase("block"); }, "", "", 2, "block"},
      {"number as text", "persona", [](json& j, auto&) { j["block"]["pause_code"] = "one"; }, "", "", 1,
       "pause_code"},
      {"text as number", "persona", [](json& j, auto&) { j["block"]["learner_a"] = 5; }, "", "", 1, "learner_a"},
      {"text list with a number", "persona", [](json& j, auto&) { j["block"]["subst"][3] = 7; }, "", "", 2,
       "block.subst[3]"},
      {"pause_code beyond 16 bits", "persona", [](json& j, auto&) { j["block"]["pause_code"] = 40000; }, "", "", 1,
       "Overflow: pause_code"},
      {"pause_code below 16 bits", "persona", [](json& j, auto&) { j["block"]["pause_code"] = -40000.5; }, "", "", 1,
       "Overflow: pause_code"},
      {"character outside code page 437", "persona",
       [](json& j, auto&) { j["block"]["learner_b"] = "\xe2\x82\xac"; }, "", "", 2, "block.learner_b"},
      {"unknown key name in keys", "persona", [](json& j, auto&) { j["keys"] = json::array({"{Fly}"}); }, "", "", 2,
       "keys[0]"},
      {"drive folder missing", "persona", [](json& j, auto&) { j["drives"]["D"] = "no-such-folder"; }, "", "", 2,
       "drives.D"},
      {"lesson file missing", "persona",
       [](json& j, auto&) { j["file1"] = {{"name", "C:NONE.DAT"}, {"record_length", 40}}; }, "", "", 2,
       "C:NONE.DAT"},
      {"lesson file outside the drive", "persona",
       [](json& j, auto&) { j["file1"] = {{"name", "C:..\\state.json"}, {"record_length", 40}}; }, "", "", 2,
       "leaves its drive"},
      {"unmapped drive", "persona",
       [](json& j, auto&) { j["file1"] = {{"name", "Q:UN3A.DAT"}, {"record_length", 40}}; }, "", "", 2,
       "not a mapped drive"},
      {"key script with an unknown key", "persona", nullptr, "", "--keys KEYS_BAD", 2, "unknown key name {Fly}"},
      {"key script missing", "persona", nullptr, "", "--keys /no/such/keys.txt", 2, "/no/such/keys.txt"},
      {"key script runs out", "persona", [](json& j, auto&) { j["block"]["pause_code"] = 1; }, "", "--keys KEYS_A", 3,
       "key script ran out"},
      {"unknown option", "persona", nullptr, "", "--colour", 2, "unknown option --colour"},
      {"return program empty", "persona", [](json& j, auto&) { j["block"]["return_program"] = ""; }, "", "", 1,
       "no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    dir.write("UN3A.DAT", testkit::records({"hello"}));
    dir.write("keys_bad.txt", "ab{Fly}");
    dir.write("keys_a.txt", "a");
    vpc::Machine m;
    lesson::complete_block(m.block);
    m.block.set("true_value", -1.0f);
    m.block.set("return_program", std::string("driver"));
    m.drives.map('C', dir.path());
    const auto state = dir.path() / "state.json";
    vpc::save_state(m, state);
    if (c.change) {
      json j = json::parse(slurp(state));
      c.change(j, dir);
      std::ofstream(state, std::ios::trunc) << j.dump(1);
    } else if (!c.raw.empty() || std::string(c.name) == "empty file") {
      std::ofstream(state, std::ios::trunc) << c.raw;
    }
    const std::string before = slurp(state);
    std::string args = "--state " + state.string();
    std::string extra = c.extra_args;
    if (extra == "--keys KEYS_BAD") extra = "--keys " + (dir.path() / "keys_bad.txt").string();
    if (extra == "--keys KEYS_A") extra = "--keys " + (dir.path() / "keys_a.txt").string();
    const Result r = run(c.program, args + " " + extra);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "report was: " << r.err;
    EXPECT_EQ(r.err.rfind(std::string(c.program) + ": ", 0), 0u) << "report does not name the program: " << r.err;
    EXPECT_EQ(slurp(state), before) << "the state file changed";
  }
}

}  // namespace
