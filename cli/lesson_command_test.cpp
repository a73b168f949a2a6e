// The `lesson` command: its options and exit statuses, the learner options,
// and a platform report named after the program that raised it.
#include "cli/lesson_command.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/program_command.h"
#include "driver/lesson_plan.h"
#include "play/play.h"
#include "tests/testkit.h"
#include "tools/lesson_source.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Drives the command code in this process and checks the returned status together with the
// captured stdout or stderr. Whole commands go through run_lesson_command and
// run_program_executable, while the learner options are also tested alone through learner_option
// and LearnerOptions. Tests with a table of cases set SCOPED_TRACE first, so a failure tells which
// case it came from. Plays use the demo lesson in place, but a test that changes a lesson works on
// a copy in a TempDir.
const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";

std::string demo_keys() { return read_text_file(kDemo / "demo-keys.txt"); }

TEST(Runner, LearnerOptions) {
  struct Case {
    // error is a fragment of the expected message, and an empty one marks a case that must
    // succeed. field and text are looked at only in that event.
    std::string option, value, field, text, error;
  };
  // Only the first "=" splits, so "c=Acme=Co" gives field c the text "Acme=Co". The two UTF-8
  // bytes C3 AB become the single byte 89 of code page 437, while the euro sign has no place there
  // and is refused. 37 letters are one more than the limit.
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
      // The sex as the sign-in takes it: M or F in either case, nothing else.
      {"--sex", "m", "learner_sex", "M", ""},
      {"--learner", "sex=f", "learner_sex", "F", ""},
      {"--sex", "male", "", "", "\"male\" is not M or F"},
      {"--sex", "X", "", "", "is not M or F"},
      {"--learner", "sex=", "", "", "is not M or F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.value);
    // A new map for each case, so that a field set by an earlier case cannot make a later one
    // pass.
    std::map<std::string, std::string> learner;
    std::string error;
    const bool ok = learner_option(c.option, c.value, learner, &error);
    EXPECT_EQ(ok, c.error.empty());
    if (ok) {
      // operator[] adds an empty text for a field that was not set, which then fails the
      // comparison because each expected text has at least one character.
      EXPECT_EQ(learner[c.field], c.text);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// Every command answers --help and --version on stdout with status 0, and a
// subcommand its own help.
TEST(LessonCommand, HelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    std::string shows;
  };
  // The top-level cases look for words of the whole command's help, and the subcommand cases for
  // words of their own page.
  const Case cases[] = {
      {{"--help"}, "--lesson DIR"},
      {{"-h"}, "shots"},
      {{"help"}, "Usage: lesson [OPTIONS] [SUBCOMMAND]"},
      {{"--version"}, "lesson "},
      {{"check", "--help"}, "Usage: lesson check [OPTIONS] DIR"},
      {{"build", "--help"}, "--out FILE"},
      {{"shots", "--help"}, "--learner FIELD=TEXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    testing::internal::CaptureStdout();
    // The executable's path is made up: help and version have to answer without a lesson beside
    // the program.
    const int status = run_lesson_command(c.args, "/nowhere/bin/lesson");
    // The capture ends before the checks, since gtest prints its failures on stdout too and they
    // would vanish into the captured text.
    const std::string out = testing::internal::GetCapturedStdout();
    // kExitSwitched doubles as the status of success, here for help and elsewhere for a play that
    // reached its end.
    EXPECT_EQ(status, kExitSwitched);
    EXPECT_NE(out.find(c.shows), std::string::npos) << out;
  }
}

// The man pages name every option that --help shows, and lesson(1) every
// subcommand: an option added to a command without its page fails here.
TEST(ManPages, NameEveryOptionOfTheHelp) {
  // Collects the distinct long options of a text. The pattern wants two hyphens and a small
  // letter, so -h is passed over, and a match stops at a space or "=": "--learner FIELD=TEXT"
  // yields "--learner".
  const auto options_in = [](const std::string& text) {
    std::set<std::string> found;
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
      found.insert(it->str());
    return found;
  };
  // The page as man shows it: roff's "\-" is a minus.
  const auto page = [](const std::string& name) {
    return std::regex_replace(testkit::slurp(fs::path(LPC_SOURCE_DIR) / "docs" / "man" / name), std::regex(R"(\\-)"),
                              "-");
  };
  // Takes any callable that returns an exit status, so the same helper serves the lesson command
  // and a program executable.
  const auto help_of = [](auto run) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), kExitSwitched);
    return testing::internal::GetCapturedStdout();
  };

  const std::string lesson_page = page("lesson.1");
  const std::string top = help_of([] { return run_lesson_command({"--help"}, "/nowhere/bin/lesson"); });
  // Matches a row of the subcommand list: a line indented by exactly two spaces that begins with a
  // word in small letters. Option rows have a hyphen there and do not match.
  const std::regex subcommand_line("\n  ([a-z]+) ");
  std::vector<std::string> subcommands;
  for (auto it = std::sregex_iterator(top.begin(), top.end(), subcommand_line); it != std::sregex_iterator(); ++it)
    if ((*it)[1] != "help") subcommands.push_back((*it)[1]);
  // Without this floor, a change in the layout of the help could leave the list empty, and the
  // loop below would pass without checking a page.
  ASSERT_GE(subcommands.size(), 6u) << top;
  for (const std::string& sub : subcommands) {
    SCOPED_TRACE(sub);
    EXPECT_NE(lesson_page.find("lesson " + sub), std::string::npos) << "not in the synopsis of lesson(1)";
    const std::string help = help_of([&] { return run_lesson_command({sub, "--help"}, "/nowhere/bin/lesson"); });
    for (const std::string& o : options_in(help)) EXPECT_NE(lesson_page.find(o), std::string::npos) << o;
  }
  for (const std::string& o : options_in(top)) EXPECT_NE(lesson_page.find(o), std::string::npos) << o;

  vpc::ProgramTable programs;
  // The program's body can stay empty: --help makes run_program_executable return before it looks
  // the program up or runs it.
  programs.add("p", [](vpc::Machine&) {});
  const std::string program_page = page("lesson-program.1");
  const std::string program_help = help_of([&] { return run_program_executable(programs, "p", {"--help"}); });
  // Makes sure that real help was captured; from an empty text the loop would have no option to
  // check.
  ASSERT_NE(program_help.find("--state"), std::string::npos) << program_help;
  for (const std::string& o : options_in(program_help))
    EXPECT_NE(program_page.find(o), std::string::npos) << o << " is not in lesson-program(1)";
}

// Bad usage of a subcommand: status 2, named after the subcommand, with its synopsis.
TEST(LessonCommand, SubcommandUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // "check --colour" lacks its DIR as well, yet the unknown option is what must be reported. The
  // cases that end in --frame or --keys cover an option whose value is missing at the end of the
  // line.
  const Case cases[] = {
      {{"check"}, "lesson check: DIR is required\nusage: lesson check DIR\n"},
      {{"check", "a", "b"}, "lesson check: unexpected argument b\n"},
      {{"build"}, "lesson build: SRC|DIR is required\n"},
      {{"build", kDemo.string(), "--out", "x"}, "lesson build: a lesson folder takes no --out"},
      {{"shots", kDemo.string()}, "lesson shots: --out OUTDIR is required\n"},
      {{"new"}, "lesson new: DIR is required\n"},
      {{"preview"}, "lesson preview: DIR is required\n"},
      {{"preview", kDemo.string(), "--frame"}, "lesson preview: --frame needs a value\n"},
      {{"shots", kDemo.string(), "--out", "x", "--keys"}, "lesson shots: --keys needs a value\n"},
      {{"shots", kDemo.string(), "--keys", "k", "--out", "x", "--learner", "g=1"}, "lesson shots: --learner takes"},
      {{"check", "--colour"}, "lesson check: unknown option --colour\n"},
      {{"export"}, "lesson export: export needs --web OUT or --scorm OUT.zip\n"},
      {{"export", "--web", "a", "--scorm", "b.zip"}, "lesson export: export needs --web OUT or --scorm OUT.zip\n"},
      {{"export", "--scorm", "b.zip", "--single-file"}, "lesson export: --single-file and --player go with --web"},
      {{"export", "--web", "a", "--edition", "2004"}, "lesson export: --edition goes with --scorm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    testing::internal::CaptureStderr();
    const int status = run_lesson_command(c.args, "/nowhere/bin/lesson");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExitUsage) << err;
    // rfind with position 0 can match only at the start, so the report has to begin with the
    // expected words; what follows them is free.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
  }
}

// A later learner option wins over an earlier one for the same field, as typed.
TEST(LessonCommand, LearnerOptionsInTheOrderGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string name;
  };
  const Case cases[] = {
      {{"--name", "Ann", "--learner", "a=Bea"}, "Bea"},
      {{"--learner", "a=Bea", "--name", "Ann"}, "Ann"},
      {{"--name", "Ann", "--name", "Cy"}, "Cy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bare CLI::App without Command's set-up, so the result rests on the settings that
    // LearnerOptions gives its own options.
    CLI::App app;
    LearnerOptions options(app);
    // CLI11 takes a vector of arguments from its back, so the order is turned round here as
    // Command::parse does it.
    std::vector<std::string> reversed(c.args.rbegin(), c.args.rend());
    app.parse(reversed);
    // --name and --learner a= both fill learner_a, which is why the later of the two has to win.
    EXPECT_EQ(options.fields(app).at("learner_a"), c.name);
  }
}

TEST(Runner, CommandExitStatuses) {
  testkit::TempDir t;
  // A script with nothing but a comment holds no key, so the play stops at the first wait with
  // kExitKeysExhausted.
  t.write("none.txt", "# no keys\n");
  t.write("keys.txt", demo_keys());
  const std::string lesson = kDemo.string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The first case would fail on /nowhere if the first value of --lesson counted; its dump is read
  // after the loop. In the last case the folder holds no lesson, and that is reported although the
  // key script x does not exist either.
  const Case cases[] = {
      // an option given twice takes its last value
      {{"--lesson", "/nowhere", "--lesson", lesson, "--headless", "--keys", (t.path() / "keys.txt").string(), "--dump",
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
    // An empty message is found at position 0 of any text, so the first case checks the status
    // alone.
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // The dump shows that the first case really played to the closing screen and did not merely
  // return the right status.
  EXPECT_NE(read_text_file(t.path() / "end.txt").find("Well done, Sam!"), std::string::npos);
}

TEST(Runner, APlatformReportNamesTheProgram) {
  // A lesson whose frame puts its text off the screen: gframe fails with the platform's report.
  testkit::TempDir t;
  // The record file is not copied, because the demo's would not belong to the short source written
  // below; it is built from that source instead.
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
  // The report must open with the module that failed, gframe, and not with the name of the
  // command.
  EXPECT_EQ(err.rfind("gframe: ", 0), 0u) << err;
}

// Playing builds a lesson whose source changed, and a source that does not
// build stops the run with status 2 instead of playing the old files.
TEST(Runner, PlayingRebuildsAChangedSourceFirst) {
  testkit::TempDir t;
  const fs::path dir = t.path() / "demo";
  // The test edits the source, and a play may write rebuilt files into the lesson folder, so it
  // needs a copy of its own.
  fs::copy(kDemo, dir, fs::copy_options::recursive);
  testkit::replace_in_file(dir / "lesson.src", "Well done, &2!", "Well played, &2!");
  const fs::path end = t.path() / "end.txt";
  // Both runs share these arguments, and with them the dump file.
  const std::vector<std::string> args = {"--lesson", dir.string(), "--keys", (kDemo / "demo-keys.txt").string(),
                                         "--dump", end.string()};
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_lesson_command(args, "/x/bin/lesson"), kExitSwitched);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("rebuilt from a changed source: lesson.src"),
            std::string::npos);
  // The edited text in the dump proves that the rebuilt lesson was played; &2 comes out as the
  // learner's name.
  EXPECT_NE(read_text_file(end).find("Well played, Sam!"), std::string::npos);

  // Puts a line after the frame's heading that the builder does not accept.
  testkit::replace_in_file(dir / "lesson.src", "@frame goodbye", "@frame goodbye\n@oops");
  // Removes the first run's dump, so that its absence at the end shows that the second run played
  // nothing.
  fs::remove(end);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_lesson_command(args, "/x/bin/lesson"), kExitUsage);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("lesson.src:"), std::string::npos);
  EXPECT_FALSE(fs::exists(end));
}

}  // namespace
}  // namespace lesson
