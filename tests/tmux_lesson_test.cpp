// The demo lesson played in a real terminal: the lesson executable in an
// 80 x 25 tmux pane, typed to with the keys of the demo's own key script.
// tmux is required: without it the test fails, it never passes by skipping.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <algorithm>
#include <fstream>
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

namespace {

// The demo lesson played at the size most terminals open with: at every wait
// the pane shows what the learner must act on.
TEST(TmuxLesson, At80x24EveryWaitShowsThePromptTheStatusLineOrTheEditedLine) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::TempDir dir;
  const fs::path demo = fs::path(LPC_SOURCE_DIR) / "lessons/demo";
  const fs::path status = dir.path() / "status", err = dir.path() / "err";
  testkit::Tmux tmux;
  ASSERT_EQ(tmux.start(80, 24, lesson_command(demo, status, err)), "");
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "Your first name"); })) << tmux.screen();
  // Each as text and as graphics-screen text.
  const std::vector<std::string> cues = {
      "\u25ba",               // the prompt between frames
      "Press SPACE",          // the demo's status lines and the sign-in's last line
      "SPACE: next question", //
      "Type Y or N",          // the yes/no exercise's own line
      "Type A,",              // a question's answer line ("Type A,B or C -")
  };
  std::vector<std::string> blind;  // screens of waits that showed none of it
  Player player{tmux, status, {}, {}};
  player.at_wait = [&](const std::string& screen, size_t key) {
    const bool editing = tmux.format("#{cursor_flag}") == "1";
    bool cue = editing;
    for (const auto& c : cues) cue = cue || has(screen, c) || has(screen, spaced(c));
    if (!cue) blind.push_back("before key " + std::to_string(key) + ":\n" + screen);
  };
  const auto script_file = demo / "demo-keys.txt";
  player.play(tmux_keys(testkit::read_text(script_file), script_file.string()));
  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(status); })) << tmux.screen();
  EXPECT_EQ(testkit::read_text(status), "exit 0\n") << testkit::read_text(err);
  EXPECT_TRUE(player.saw({spaced("Well done, Sam!")})) << player.last_screens();
  std::string all;
  for (const auto& b : blind) all += b;
  EXPECT_TRUE(blind.empty()) << blind.size() << " waits show nothing to act on:\n" << all;
}

// A learner who closes the terminal halfway is offered the place on the next
// start, continues there and reaches the closing frame with the same data; a
// damaged progress file is one line of notice and a fresh start.
TEST(TmuxLesson, ALearnerWhoLeavesHalfwayContinuesThere) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::TempDir dir;
  const fs::path demo = fs::path(LPC_SOURCE_DIR) / "lessons/demo";
  const std::string script = testkit::read_text(demo / "demo-keys.txt");
  const size_t cut = script.find("# The table with placeholders");
  ASSERT_NE(cut, std::string::npos);
  const fs::path status = dir.path() / "status", err = dir.path() / "err";
  testkit::Tmux tmux;

  // Up to the two panels, then the terminal goes away.
  ASSERT_EQ(tmux.start(80, 25, lesson_command(demo, status, err)), "");
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "Your first name"); })) << tmux.screen();
  Player first{tmux, status, {}, {}};
  first.play(tmux_keys(script.substr(0, cut), "first half"));
  ASSERT_TRUE(has(first.seen.back(), "FEATURES AND BENEFITS")) << first.last_screens();
  tmux.command("kill-session -t t");
  const fs::path places = tmux.state_folder() / "lesson-pc";
  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(places) && !fs::is_empty(places); }));
  fs::path file;
  for (const auto& e : fs::directory_iterator(places)) file = e.path();
  EXPECT_EQ(file.extension(), ".progress");

  // Started again: the name brings the offer; C goes on at the panels.
  ASSERT_EQ(tmux.start(80, 25, lesson_command(demo, status, err)), "");
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "Your first name"); })) << tmux.screen();
  tmux.text("Sam");
  tmux.keys("Enter");
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "Welcome back, Sam."); })) << tmux.screen();
  EXPECT_TRUE(has(tmux.screen(), "Press C to continue where you left off, or F to start afresh.")) << tmux.screen();
  tmux.text("C");
  // The page is drawn whole once its prompt is up; a key typed before that
  // would be emptied away by the pause.
  ASSERT_TRUE(testkit::eventually([&] {
    const std::string now = tmux.screen();
    return has(now, "FEATURES AND BENEFITS") && has(now, "\u25ba");
  })) << tmux.screen();
  Player second{tmux, status, {tmux.screen()}, {}};
  second.play(tmux_keys(script.substr(cut), "second half"));
  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(status); })) << tmux.screen();
  EXPECT_EQ(testkit::read_text(status), "exit 0\n") << testkit::read_text(err);
  EXPECT_EQ(testkit::read_text(err), "");
  // The data of the first sign-in: the colleague, the job title, the company
  // and the pronoun (persona runs after the resume), the name on the closing frame.
  EXPECT_TRUE(second.saw({spaced("Alex will read your plan."), spaced("that Sam, Sales manager at"),
                          spaced("Mailright Ltd, knows her product")}))
      << second.last_screens();
  EXPECT_TRUE(second.saw({spaced("Well done, Sam!")})) << second.last_screens();
  EXPECT_FALSE(fs::exists(file)) << "a lesson seen to its end keeps no place";

  // A damaged file: one line on the screen and one on stderr, then a fresh sign-in.
  fs::remove(status);
  std::ofstream(file) << "lesson-progress/1;lesson=Objectives, benefits and features;frame=banana\n";
  tmux.command("kill-session -t t");
  ASSERT_EQ(tmux.start(80, 25, lesson_command(demo, status, err)), "");
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "Your first name"); })) << tmux.screen();
  tmux.text("Sam");
  tmux.keys("Enter");
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "The product you write about"); }))
      << tmux.screen();
  EXPECT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "Your saved place is damaged ("); }))
      << tmux.screen();
  tmux.keys("C-c");
  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(status); })) << tmux.screen();
  const std::string errors = testkit::read_text(err);
  EXPECT_EQ(errors.rfind("lesson: " + file.string() + ": Your saved place is damaged (the progress record's frame is not a number", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;  // the notice, and "lesson: stopped"
}

}  // namespace
