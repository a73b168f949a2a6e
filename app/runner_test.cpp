// The runner: the whole demo lesson played headless with its key script, the
// learner leaving early, the built files against their sources, and the
// `lesson` command's options and exit statuses.
#include "app/runner.h"

#include <gtest/gtest.h>

#include <numeric>

#include "app/program_run.h"
#include "common/shared_block.h"
#include "driver/lesson_plan.h"
#include "platform/dump.h"
#include "tests/testkit.h"
#include "tools/lesson_source.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";

std::string demo_keys() { return read_text_file(kDemo / "demo-keys.txt"); }

// Rows count from 1, while graphics_cells is indexed from 0.
std::string graphics_row(const vpc::Screen& s, int row) {
  const auto& cells = s.graphics_cells()[static_cast<size_t>(row - 1)];
  return std::string(cells.begin(), cells.end());
}

// Plays the demo's own key script against the demo lesson, so a change that adds or removes a key
// wait in either one can show here as KeysExhausted or as keys left over.
TEST(Runner, TheDemoLessonPlaysToItsClosingFrame) {
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  vpc::Machine m;
  long waits = 0;
  const HeadlessRun run =
      play_headless(plan, vpc::parse_key_script(demo_keys()), m, {}, [&](const vpc::Machine&) { ++waits; });
  std::vector<long> all(plan->script.frames.size());
  std::iota(all.begin(), all.end(), 0L);
  EXPECT_EQ(run.frames, all);  // every frame once, in order
  EXPECT_EQ(run.keys_left, 0u);
  // Compares the front end's own count with the one made through on_wait, so the callback must run
  // once for each wait.
  EXPECT_EQ(run.waits, waits);
  EXPECT_GT(run.waits, 100);
  // The closing frame, with the learner's name, is what the learner sees last.
  EXPECT_NE(graphics_row(m.screen, 4).find("Well done, Sam!"), std::string::npos) << vpc::dump_screen(m.screen);
  SharedBlock b(m.block);
  EXPECT_EQ(b.slot(3), "the Quickpost franker");
  EXPECT_EQ(b.slot(6), "Alex");  // persona ran
  EXPECT_EQ(b.slot(8), "her");
  EXPECT_EQ(b.pause_code, 0.0f);  // the closing pause was carried out
}

// Measures the longest record over the whole lesson, since the limit must hold at whichever frame
// the learner leaves. Each record is also decoded again to see that its frame survives.
TEST(Runner, TheDemoProgressRecordFitsASuspendData) {
  // SCORM 1.2 keeps 4,096 characters of suspend data.
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  vpc::Machine m;
  size_t longest = 0;
  long boundaries = 0;
  DriverOptions o;
  o.on_frame_boundary = [&](const Progress& p) {
    const std::string text = encode_progress(p);
    longest = std::max(longest, text.size());
    EXPECT_EQ(decode_progress(text).frame, p.frame);
    ++boundaries;
  };
  play_headless(plan, vpc::parse_key_script(demo_keys()), m, o);
  EXPECT_EQ(boundaries, static_cast<long>(plan->script.frames.size()));
  EXPECT_GT(longest, 100u);
  // The bound is a quarter of the 4,096 characters, which leaves room to grow; the lower bound
  // above catches a hook that hands over next to nothing.
  EXPECT_LT(longest, 1024u);
  RecordProperty("longest_progress_record", static_cast<int>(longest));
}

TEST(Runner, QuittingAtAPauseGoesToTheClosingFrame) {
  std::string keys = demo_keys();
  // Keeps the keys before the persona heading of the key file and adds the quit. The test depends
  // on that heading: without it find gives npos and the whole script would stay in.
  keys = keys.substr(0, keys.find("# persona:")) + "Q{Space}";
  auto plan = std::make_shared<const LessonPlan>(load_lesson(kDemo));
  vpc::Machine m;
  const HeadlessRun run = play_headless(plan, vpc::parse_key_script(keys), m);
  ASSERT_GE(run.frames.size(), 3u);
  // Frames count from 0, so 9 is the tenth; the assertion below catches a demo whose frames have
  // moved.
  const size_t persona = 9, goodbye = plan->script.closing;
  ASSERT_EQ(plan->script.frames[persona].module, "persona");
  EXPECT_EQ(run.frames[run.frames.size() - 2], static_cast<long>(persona));
  EXPECT_EQ(run.frames.back(), static_cast<long>(goodbye));
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_NE(graphics_row(m.screen, 4).find("Well done, Sam!"), std::string::npos);
  EXPECT_EQ(SharedBlock(m.block).slot(6), "");  // persona skipped its copies
}

// Compiles the sources in memory and compares the results with the files on disk, so a source
// edited without a rebuild fails, and for the lesson itself the failure names the command to run.
TEST(Runner, TheBuiltFilesOfTheDemoMatchTheirSources) {
  const CompiledLesson lesson = compile_lesson_file(kDemo / "lesson.src");
  EXPECT_EQ(read_text_file(kDemo / kRecordFile), lesson.record_file()) << "run: lesson build lessons/demo";
  EXPECT_EQ(read_text_file(kDemo / kIndexFile), lesson.index.to_text()) << "run: lesson build lessons/demo";
  EXPECT_EQ(read_text_file(kDemo / kHelpFile), compile_lesson_file(kDemo / "help.src").record_file());
}

// An empty error marks a case that must succeed. A failing case needs only a part of its message
// to match, and its field and text are not used.
TEST(Runner, LearnerOptions) {
  struct Case {
    std::string option, value, field, text, error;
  };
  // The bytes C3 AB are one UTF-8 character and become the single byte 89 in code page 437; the
  // character E2 82 AC has no place there. The 37 letters are one over the limit of 36.
  const Case cases[] = {
      {"--name", "Sam", "learner_a", "Sam", ""},
      {"--sex", "M", "learner_sex", "M", ""},
      {"--learner", "c=Acme=Co", "learner_c", "Acme=Co", ""},
      {"--learner", "sex=F", "learner_sex", "F", ""},
      {"--name", "Zo\xC3\xAB", "learner_a", "Zo\x89", ""},
      {"--learner", "g=x", "", "", "--learner takes FIELD=TEXT"},
      {"--learner", "a", "", "", "--learner takes FIELD=TEXT"},
      {"--name", "\xE2\x82\xAC", "", "", "has a character the PC cannot show"},
      {"--name", std::string(37, 'x'), "", "", "at most 36 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.value);
    std::map<std::string, std::string> learner;
    std::string error;
    const bool ok = learner_option(c.option, c.value, learner, &error);
    EXPECT_EQ(ok, c.error.empty());
    if (ok) {
      EXPECT_EQ(learner[c.field], c.text);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// The script file may be empty because only its existence is tested, and the executable need not
// exist. The folder build/bin is made so that the steps up through .. have real folders to pass.
TEST(Runner, FindsTheDemoBesideTheBuildTree) {
  testkit::TempDir t;
  t.write("lessons/demo/lesson.toml", "");
  fs::create_directories(t.path() / "build" / "bin");
  EXPECT_EQ(find_demo_lesson(t.path() / "build" / "bin" / "lesson"),
            fs::weakly_canonical(t.path() / "lessons" / "demo"));
}

TEST(Runner, CommandExitStatuses) {
  testkit::TempDir t;
  t.write("none.txt", "# no keys\n");
  t.write("keys.txt", demo_keys());
  const std::string lesson = kDemo.string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The second row gives no --headless, since --keys alone chooses it. In the last row the key
  // file x is not opened, because the lesson is loaded first and fails. The empty message of the
  // first row matches whatever stderr holds, so that row tests the status alone.
  const Case cases[] = {
      {{"--lesson", lesson, "--headless", "--keys", (t.path() / "keys.txt").string(), "--dump",
        (t.path() / "end.txt").string()},
       kExitSwitched,
       ""},
      {{"--lesson", lesson, "--keys", (t.path() / "none.txt").string()}, kExitKeysExhausted, "(in driver)"},
      {{"--lesson", lesson, "--headless"}, kExitUsage, "--headless needs --keys SCRIPT"},
      {{"--lesson", lesson, "--bogus"}, kExitUsage, "unknown option --bogus"},
      {{"--lesson", t.path().string(), "--keys", "x"}, kExitUsage, "no lesson script here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    testing::internal::CaptureStderr();
    const int status = run_lesson_command(c.args, "/nowhere/bin/lesson");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  EXPECT_NE(read_text_file(t.path() / "end.txt").find("Well done, Sam!"), std::string::npos);
}

TEST(Runner, APlatformReportNamesTheProgram) {
  // A lesson whose frame puts its text off the screen: gframe fails with the platform's report.
  testkit::TempDir t;
  for (const char* f : {kMarkerFile, "logo.img", kRoutineFile}) fs::copy_file(kDemo / f, t.path() / f);
  t.write("lesson.toml",
          "logo = 'logo.img'\n[[frame]]\nlabel = 'g'\nmodule = 'gframe'\nlayout = '1'\nargs = ['3', '50']\n");
  t.write("lesson.src", "@frame g\nText\n");
  build_lesson_file(t.path() / "lesson.src", t.path() / kRecordFile);
  t.write("keys.txt", "{Space}");
  testing::internal::CaptureStderr();
  const int status =
      run_lesson_command({"--lesson", t.path().string(), "--keys", (t.path() / "keys.txt").string()}, "/x/bin/lesson");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kExitPlatformError);
  // With position 0, rfind can match only at the start, so this asks for the program's name as the
  // prefix, which the command takes from the name run_lesson keeps.
  EXPECT_EQ(err.rfind("gframe: ", 0), 0u) << err;
}

}  // namespace
}  // namespace lesson
