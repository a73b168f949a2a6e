// The demo lesson played in a real terminal: the lesson executable in an
// 80 x 25 tmux pane, typed to with the keys of the demo's own key script.
// tmux is required: without it the test fails, it never passes by skipping.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/key_script.h"
#include "tests/testkit.h"
#include "tests/tmux.h"

namespace {

namespace fs = std::filesystem;

struct TmuxKey {
  std::string text;
  bool literal = false;  // typed as text, not a key name
  bool ahead = false;    // sent at once after the key before it
};

// A key of the key script as tmux sends it.
TmuxKey tmux_key(const vpc::ScriptKey& k) {
  TmuxKey t;
  t.ahead = k.ahead;
  if (k.key.extended()) {
    static const std::pair<uint8_t, const char*> kNames[] = {
        {vpc::scan::Left, "Left"}, {vpc::scan::Right, "Right"}, {vpc::scan::Up, "Up"},      {vpc::scan::Down, "Down"},
        {vpc::scan::Home, "Home"}, {vpc::scan::End, "End"},     {vpc::scan::PgUp, "PPage"}, {vpc::scan::PgDn, "NPage"},
        {vpc::scan::Ins, "IC"},    {vpc::scan::Del, "DC"}};
    for (const auto& [scan, name] : kNames) {
      if (k.key.scan == scan) t.text = name;
    }
    if (k.key.scan >= vpc::scan::F1 && k.key.scan <= vpc::scan::F10)
      t.text = "F" + std::to_string(k.key.scan - vpc::scan::F1 + 1);
    return t;
  }
  static const std::pair<uint8_t, const char*> kControls[] = {
      {' ', "Space"}, {13, "Enter"}, {9, "Tab"}, {8, "BSpace"}, {27, "Escape"}};
  for (const auto& [code, name] : kControls) {
    if (k.key.code == code) {
      t.text = name;
      return t;
    }
  }
  // A character types as itself ("{" is written "{{}" in scripts); other
  // control characters have no tmux name here.
  const std::string written = vpc::key_to_script(k.key);
  t.text = k.key.code == '{' ? "{" : written[0] == '{' ? "" : written;
  t.literal = true;
  return t;
}

bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// Text on the graphics screen as the terminal shows it: each character in the
// left half of its own two-cell column.
std::string spaced(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    out += ' ';
  }
  out.pop_back();
  return out;
}

std::vector<TmuxKey> tmux_keys(const std::string& script, const std::string& name) {
  std::vector<TmuxKey> keys;
  for (const auto& k : vpc::parse_key_script(script, name)) {
    keys.push_back(tmux_key(k));
    EXPECT_FALSE(keys.back().text.empty()) << "no tmux name for " << vpc::key_to_script(k.key);
  }
  return keys;
}

// Types keys into the pane as a learner would, one at a time, and keeps every
// distinct screen in order. at_wait sees the settled screen before each key.
struct Player {
  testkit::Tmux& tmux;
  fs::path status;  // written when the lesson has ended
  std::vector<std::string> seen;
  std::function<void(const std::string& screen, size_t key)> at_wait;

  void play(const std::vector<TmuxKey>& keys) {
    if (seen.empty()) seen.push_back(tmux.screen());
    for (size_t i = 0; i < keys.size() && !fs::exists(status); ++i) {
      if (at_wait && (i == 0 || !keys[i].ahead)) at_wait(seen.back(), i);
      if (keys[i].literal)
        tmux.text(keys[i].text);
      else
        tmux.keys(keys[i].text);
      if (i + 1 < keys.size() && keys[i + 1].ahead) continue;
      // The key has been taken once the screen changes; a key that changes
      // nothing is given a short while. Then the screen settles, so that the
      // next key is not typed into a frame that discards keys typed ahead.
      const std::string before = seen.back();
      testkit::eventually([&] { return tmux.screen() != before || fs::exists(status); }, 2000);
      std::string now = tmux.screen();
      for (int still = 0; still < 3 && !fs::exists(status);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const std::string again = tmux.screen();
        still = again == now ? still + 1 : 0;
        now = again;
      }
      if (now != seen.back()) seen.push_back(now);
    }
  }

  bool saw(const std::vector<std::string>& texts) const {
    for (const auto& screen : seen) {
      bool all = true;
      for (const auto& t : texts) all = all && has(screen, t);
      if (all) return true;
    }
    return false;
  }
  std::string last_screens() const {
    std::string s;
    for (size_t i = seen.size() > 3 ? seen.size() - 3 : 0; i < seen.size(); ++i) s += seen[i] + "----\n";
    return s;
  }
};

// The lesson in the terminal, its exit status into status, its stderr into err.
std::string lesson_command(const fs::path& lesson, const fs::path& status, const fs::path& err,
                           const std::string& options = "") {
  return testkit::shell_quote(LPC_BIN_DIR "/lesson") + " --terminal --lesson " + testkit::shell_quote(lesson.string()) +
         options + " 2> " + testkit::shell_quote(err.string()) + "; echo \"exit $?\" > " +
         testkit::shell_quote(status.string()) + "; sleep 120";
}

TEST(TmuxLesson, DemoPlaysFromSignInToTheClosingFrameAndRestoresTheTerminal) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  const auto t0 = std::chrono::steady_clock::now();
  testkit::TempDir dir;
  fs::copy(fs::path(LPC_SOURCE_DIR) / "lessons/demo", dir.path() / "demo", fs::copy_options::recursive);
  const auto script_file = dir.path() / "demo/demo-keys.txt";
  const std::vector<TmuxKey> keys = tmux_keys(testkit::read_text(script_file), script_file.string());
  ASSERT_GT(keys.size(), 50u);

  const fs::path status = dir.path() / "status", stty = dir.path() / "stty";
  testkit::Tmux tmux;
  const std::string out = tmux.start(80, 25,
                                     testkit::shell_quote(LPC_BIN_DIR "/lesson") + " --terminal --lesson " +
                                         testkit::shell_quote((dir.path() / "demo").string()) +
                                         "; echo \"exit $?\" > " + testkit::shell_quote(status.string()) +
                                         "; stty -a > " + testkit::shell_quote(stty.string()) + "; sleep 120");
  ASSERT_EQ(out, "");
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "Your first name"); })) << tmux.screen();
  EXPECT_EQ(tmux.format("#{alternate_on}"), "1");

  // Every distinct screen the learner saw, in order.
  Player player{tmux, status, {}, {}};
  player.play(keys);
  auto saw = [&](const std::vector<std::string>& texts) { return player.saw(texts); };
  auto last_screens = [&] { return player.last_screens(); };
  // One screen at least of every frame, in the learner's words where it has them.
  const std::vector<std::vector<std::string>> expected = {
      {"Your first name", "Sam"},  // the sign-in echoes what is typed
      {"Examples say his (M) or her (F)"},
      {spaced("Writing about a product")},  // the graphics title page, its text as characters
      {spaced("Hello Sam.")},
      {spaced("Think of small offices.")},  // the yes/no exercise
      {"THREE WAYS TO DESCRIBE A PRODUCT", "Press SPACE to open the next window"},
      {"FEATURES AND BENEFITS"},  // the two panels
      {"Here is a worked example, Sam."},
      {"Question 1 of 3", "Type A,B or C -"},
      {spaced("Alex will read your plan.")},
      {spaced("Which question does a FEATURE answer?")},
      {"YOUR WORKSHEET", "OBJECTIVES", "BENEFITS", "FEATURES"},
      {"HELP ON WRITING"},                    // F2 on the worksheet
      {"Simplify the handling of our mail"},  // the worksheet lines as typed
      {"Saves an hour a day"},
      {spaced("Well done, Sam!")},  // the closing frame
  };
  for (const auto& texts : expected) {
    EXPECT_TRUE(saw(texts)) << "never on the screen: \"" << texts[0] << "\"; the last screens:\n" << last_screens();
  }

  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(stty) && fs::file_size(stty) > 0; }))
      << "the lesson did not end; its screen:\n"
      << tmux.screen();
  EXPECT_EQ(testkit::read_text(status), "exit 0\n");
  const std::string modes = testkit::read_text(stty);
  EXPECT_TRUE(testkit::has_word(modes, "icanon")) << modes;
  EXPECT_TRUE(testkit::has_word(modes, "echo")) << modes;
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0") << "still on the alternate screen";
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1") << "the cursor is still hidden";
  EXPECT_FALSE(has(tmux.screen(), spaced("Well done"))) << "the shell's screen is back:\n" << tmux.screen();

  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_LT(seconds, 90) << "the demo took too long over tmux";
}

}  // namespace
