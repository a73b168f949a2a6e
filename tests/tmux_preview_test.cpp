// `lesson preview` in a real terminal: an author's lesson shown from a frame
// in an 80 x 25 tmux pane, the source edited and saved beside it as in an
// editor, the frame played again with the new text, a build error shown on
// the screen, Ctrl+C leaving with the terminal back. tmux is required.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testkit.h"
#include "tests/tmux.h"

namespace {

namespace fs = std::filesystem;

bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

TEST(TmuxPreview, ASavedSourceIsPlayedAgainAtTheSameFrame) {
  ASSERT_TRUE(testkit::tmux_available()) << "tmux is needed for the end-to-end tests (apt-get install tmux)";
  testkit::TempDir dir;
  const fs::path lesson = dir.path() / "mine", src = lesson / "lesson.src", status = dir.path() / "status";
  testkit::run_command(testkit::shell_quote(LPC_BIN_DIR "/lesson") + " new " + testkit::shell_quote(lesson.string()));
  ASSERT_TRUE(fs::exists(src));

  testkit::Tmux tmux;
  ASSERT_EQ(tmux.start(80, 25,
                       testkit::shell_quote(LPC_BIN_DIR "/lesson") + " preview " + testkit::shell_quote(lesson.string()) +
                           " --frame quiz --terminal; echo \"exit $?\" > " + testkit::shell_quote(status.string()) +
                           "; sleep 60"),
            "");
  const std::string first = "Question 1 of 2: which of these is an OBJECTIVE?";
  ASSERT_TRUE(testkit::eventually([&] { return has(tmux.screen(), first); })) << tmux.screen();
  EXPECT_TRUE(has(tmux.screen(), "Type A,B or C -"));

  testkit::replace_in_file(src, first, "Question 1 of 2: which one is an OBJECTIVE?");
  EXPECT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "which one is an OBJECTIVE?"); }, 2000))
      << tmux.screen();

  testkit::replace_in_file(src, "@frame quiz\n", "@frame quiz\n@oops\n");
  EXPECT_TRUE(testkit::eventually(
      [&] { return has(tmux.screen(), "the lesson does not build") && has(tmux.screen(), "\"@oops\""); }, 2000))
      << tmux.screen();

  testkit::replace_in_file(src, "@frame quiz\n@oops\n", "@frame quiz\n");
  EXPECT_TRUE(testkit::eventually([&] { return has(tmux.screen(), "which one is an OBJECTIVE?"); }, 2000))
      << tmux.screen();

  tmux.keys("C-c");
  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(status) && fs::file_size(status) > 0; })) << tmux.screen();
  EXPECT_EQ(testkit::read_text(status), "exit 130\n");
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0") << "still on the alternate screen";
}

}  // namespace
