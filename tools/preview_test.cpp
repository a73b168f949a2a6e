// The preview on a live front end of our own, headless: it starts at the
// named frame with what the frames before would have left, a saved source
// replays to the same frame with the new text, and a source that does not
// build shows its error on the screen while the preview keeps running.
#include "tools/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "driver/lesson_error.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";
using testkit::slurp;
const auto replace_in = testkit::replace_in_file;

// A learner at the screen who reads what is shown (at every delay, the only
// time a live front end shows a screen during the preview's wait) and acts
// through a list of steps: when the screen shows `see`, do `act`.
class Reader : public vpc::FrontEnd {
 public:
  struct Step {
    std::string see;
    std::function<void()> act;
  };
  explicit Reader(std::vector<Step> steps) : steps_(std::move(steps)) {}
  void poll(vpc::Keyboard& k) override {
    for (const vpc::Key& key : typed_) k.type(key);
    typed_.clear();
  }
  std::optional<vpc::Key> wait(vpc::Keyboard&, const vpc::Screen& screen) override {
    look(screen);
    return vpc::Key::ch(' ');
  }
  void delay(const vpc::Screen& screen, int) override {
    look(screen);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void type(vpc::Key k) { typed_.push_back(k); }
  size_t done() const { return next_; }
  std::string last;

 private:
  void look(const vpc::Screen& screen) {
    last = vpc::dump_screen(screen);
    if (++looks_ > 4000) throw vpc::StopRequest{};  // about 20 s: the step never came
    if (next_ < steps_.size() && last.find(steps_[next_].see) != std::string::npos) steps_[next_++].act();
  }
  std::vector<Step> steps_;
  std::vector<vpc::Key> typed_;
  size_t next_ = 0;
  long looks_ = 0;
};

TEST(Preview, ASavedSourceReplaysToTheSameFrameAndABuildErrorShowsOnScreen) {
  testkit::TempDir t;
  const fs::path dir = t.path() / "demo";
  fs::copy(kDemo, dir, fs::copy_options::recursive);
  const fs::path src = dir / "lesson.src";
  std::vector<std::string> notes;
  Reader reader({
      // The closing frame, with the default learner's name put in by persona.
      {"Well done, Sam!", [&] { replace_in(src, "Well done, &2!", "Well played, &2!"); }},
      {"Well played, Sam!", [&] { replace_in(src, "@frame goodbye", "@frame goodbye\n@oops"); }},
      {"\"@oops\"", [&] { replace_in(src, "@frame goodbye\n@oops", "@frame goodbye"); }},
      {"Well played, Sam!", [&] { throw vpc::StopRequest{}; }},
  });
  PreviewOptions o;
  o.dir = dir;
  o.frame = "goodbye";
  o.poll_ms = 5;
  o.say = [&](const std::string& n) { notes.push_back(n); };
  EXPECT_THROW(run_preview(o, reader), vpc::StopRequest);
  EXPECT_EQ(reader.done(), 4u) << reader.last;
  // The edit was rebuilt; the broken source was not, so the mended one
  // matches the files built from the edit and needs no build.
  EXPECT_EQ(notes, std::vector<std::string>{"rebuilt from a changed source: lesson.src -> un3a.dat + un3a.idx"});
}

// Started at the narrow questions, the frames before have run: the
// learner's data is in the slots and the screen is the graphics page that the
// questions draw over.
TEST(Preview, StartingAtAFrameSetsUpWhatTheFramesBeforeLeft) {
  testkit::TempDir t;
  std::string first_screen;
  Reader reader({{"", [&] {
                   first_screen = reader.last;
                   throw vpc::StopRequest{};
                 }}});
  PreviewOptions o;
  o.dir = kDemo;
  o.frame = "quiz-narrow";
  o.learner["learner_e"] = "Robin";
  o.poll_ms = 5;
  EXPECT_THROW(run_preview(o, reader), vpc::StopRequest);
  EXPECT_NE(first_screen.find("mode graphics"), std::string::npos) << first_screen;
  EXPECT_NE(first_screen.find("Which question does a FEATURE answer?"), std::string::npos) << first_screen;
  EXPECT_NE(first_screen.find("Robin will read your plan."), std::string::npos) << first_screen;  // colleague's page
}

// A lesson that does not build at the start shows its error, and Esc leaves.
TEST(Preview, ALessonThatDoesNotBuildShowsItsErrorUntilEsc) {
  testkit::TempDir t;
  const fs::path dir = t.path() / "demo";
  fs::copy(kDemo, dir, fs::copy_options::recursive);
  replace_in(dir / "lesson.src", "@frame goodbye", "@frame goodbye\n@oops");
  Reader* self = nullptr;
  Reader reader({{"\"@oops\"", [&] { self->type(vpc::Key::ch(27)); }}});
  self = &reader;
  PreviewOptions o;
  o.dir = dir;
  o.poll_ms = 5;
  EXPECT_EQ(run_preview(o, reader), 0);  // left before any start
  EXPECT_EQ(reader.done(), 1u);
  EXPECT_NE(reader.last.find("lesson.src:"), std::string::npos) << reader.last;
}

TEST(Preview, AnUnknownFrameIsAnErrorBeforeAnythingIsShown) {
  Reader reader({});
  PreviewOptions o;
  o.dir = kDemo;
  o.frame = "nowhere";
  EXPECT_THROW(run_preview(o, reader), LessonError);
  EXPECT_EQ(reader.last, "");
}

}  // namespace
}  // namespace lesson
