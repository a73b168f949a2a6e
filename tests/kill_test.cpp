// A program killed at any moment leaves the state file whole: the old state or
// the new one, never a torn file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/shared_block.h"
#include "platform/state_file.h"
#include "tests/testkit.h"

namespace {

using testkit::slurp;

int run_persona(const std::filesystem::path& state, int kill_after_us) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string s = state.string();
    execl(LPC_BIN_DIR "/persona", "persona", "--state", s.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (kill_after_us >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us));
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(KillTest, StateFileIsOldOrNewAfterEveryKill) {
  testkit::TempDir dir;
  vpc::Machine m;
  lesson::complete_block(m.block);
  m.block.set("true_value", -1.0f);
  m.block.set("return_program", std::string("driver"));
  m.block.set("learner_a", std::string("Pat"));
  m.block.set("learner_sex", std::string("M"));
  m.block.set("driver_notes", std::string(20000, 'n'));  // a large driver field: a longer write
  m.drives.map('C', dir.path());
  const auto state = dir.path() / "state.json";
  vpc::save_state(m, state);
  const std::string old_text = slurp(state);

  // The new state, from one whole run on a copy.
  const auto copy = dir.path() / "copy.json";
  std::filesystem::copy_file(state, copy);
  ASSERT_EQ(run_persona(copy, -1), 0);
  const std::string new_text = slurp(copy);
  ASSERT_NE(old_text, new_text);

  // How long a run takes, to spread the kills over it.
  const auto t0 = std::chrono::steady_clock::now();
  run_persona(copy, -1);
  const long run_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();

  std::mt19937 rng(12345);
  int killed_mid_run = 0;
  for (int i = 0; i < 150; ++i) {
    {
      std::ofstream out(state, std::ios::binary | std::ios::trunc);
      out << old_text;
    }
    const int delay = static_cast<int>(rng() % static_cast<unsigned>(run_us + 200));
    const int status = run_persona(state, delay);
    if (WIFSIGNALED(status)) ++killed_mid_run;
    const std::string now = slurp(state);
    ASSERT_TRUE(now == old_text || now == new_text) << "torn state file after a kill at " << delay << " us";
  }
  EXPECT_GT(killed_mid_run, 0) << "no kill landed while the program ran";
}

}  // namespace
