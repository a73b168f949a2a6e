// Saved places: the state folder, file names no learner name can lead astray,
// atomic writes, damaged files as a notice, and the runner's glue played on
// the small lesson of the driver tests.
#include "driver/saved_places.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/shared_block.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Tests the folder choice, the file names, writing and reading, damaged files and finally the
// callbacks, the last by calling them in the order a run would. Env sets or unsets an environment
// variable for one scope and puts the old state back, so the folder test neither depends on the
// user's settings nor changes them for later tests. The other tests pass their folder in directly,
// and those that write files do so in a temporary one.
struct Env {
  const char* name;
  std::string old;
  bool had;
  Env(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
    // Copied before the change below, because setenv may invalidate the pointer that getenv
    // returned. The had flag tells a variable that was unset from one that was empty.
    if (had) old = std::getenv(n);
    if (value)
      ::setenv(n, value, 1);
    else
      ::unsetenv(n);
  }
  ~Env() {
    if (had)
      ::setenv(name, old.c_str(), 1);
    else
      ::unsetenv(name);
  }
};

TEST(SavedPlaces, TheFolderFollowsTheXdgRules) {
  struct Case {
    const char* state;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/s/state", "/h", "/s/state/lesson-pc"},
      {"relative/state", "/h", "/h/.local/state/lesson-pc"},  // not absolute: ignored
      {"", "/h", "/h/.local/state/lesson-pc"},
      {nullptr, "/h", "/h/.local/state/lesson-pc"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // A null value unsets the variable. Both are restored at the end of each round, so no case
    // sees the settings of another.
    Env state("XDG_STATE_HOME", c.state), home("HOME", c.home);
    EXPECT_EQ(saved_places_folder(), fs::path(c.folder));
  }
}

TEST(SavedPlaces, OneFilePerLessonAndLearnerInsideTheFolder) {
  const fs::path folder = "/state/lesson-pc";
  const fs::path sam = saved_place_file(folder, "Objectives, benefits and features", "Sam");
  EXPECT_EQ(sam.parent_path(), folder);
  EXPECT_EQ(sam.filename().string().rfind("Objectives-benefits-and-features--Sam-", 0), 0u) << sam;
  // Names with path parts, a name with bytes outside ASCII and an empty one: in each case the
  // result must be a plain file name directly in the folder.
  for (const char* name : {"../../etc/passwd", "/abs", "..", "a/b", "\x82t\x82", ""}) {
    const fs::path f = saved_place_file(folder, "L", name);
    EXPECT_EQ(f.parent_path(), folder) << name;
    EXPECT_EQ(f.filename().string().find('/'), std::string::npos);
    EXPECT_NE(f.filename().string()[0], '.');
  }
  // Names that read alike still get their own files.
  EXPECT_NE(saved_place_file(folder, "L", "Sam Smith"), saved_place_file(folder, "L", "Sam-Smith"));
  // The same learner in another lesson has a separate place.
  EXPECT_NE(saved_place_file(folder, "L", "Sam"), saved_place_file(folder, "M", "Sam"));
}

TEST(SavedPlaces, WrittenWholeAndReadBack) {
  testkit::TempDir dir;
  // Neither folder exists yet, so the first write has to make both.
  const fs::path file = saved_place_file(dir.path() / "new" / "folder", "L", "Sam");
  vpc::Block b;
  b.add("learner_a", std::string("Sam"));
  write_saved_place(file, {"L", 3, b});
  write_saved_place(file, {"L", 4, b});  // over the old one
  const SavedPlace back = read_saved_place(file);
  ASSERT_TRUE(back.progress) << back.notice;
  EXPECT_EQ(back.progress->frame, 4);
  // Equal only because learner_a is a kept field; any other field would be dropped on the way.
  EXPECT_EQ(back.progress->block, b);
  int files = 0;
  // Each regular file adds 1, so a leftover from either write would raise the count.
  for (const auto& e : fs::directory_iterator(file.parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none);
  EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);

  // A missing file gives no place and no notice, unlike a damaged one.
  EXPECT_FALSE(read_saved_place(dir.path() / "none").progress);
  EXPECT_EQ(read_saved_place(dir.path() / "none").notice, "");
  // A folder in the way of the file: the write fails in words, naming the file.
  fs::create_directories(dir.path() / "blocked.progress");
  try {
    write_saved_place(dir.path() / "blocked.progress", {"L", 1, b});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("blocked.progress: is a folder"), std::string::npos) << e.what();
  }
}

TEST(SavedPlaces, ADamagedFileIsOneLineOfNotice) {
  testkit::TempDir dir;
  // Four ways to fail: a wrong header, a bad frame number, 70000 bytes against the limit of 65536,
  // and an empty file, which has no header either.
  for (const std::string& text : {std::string("garbage"), std::string("lesson-progress/1;lesson=L;frame=x"),
                                  std::string(70000, 'x'), std::string()}) {
    const fs::path f = dir.write("d.progress", text);
    const SavedPlace s = read_saved_place(f);
    EXPECT_FALSE(s.progress);
    EXPECT_EQ(s.notice.rfind("Your saved place is damaged (", 0), 0u) << s.notice;
    EXPECT_EQ(s.notice.find('\n'), std::string::npos);
  }
}

TEST(SavedPlaces, TheRunnersGlueSavesOffersAndForgets) {
  testkit::TempDir dir;
  // Two frames, so the closing one has index 1; the boundary calls below use 0 and 1 to stand
  // before and at the end.
  dir.write("lesson.toml", "title = \"T\"\n[[learner]]\nfield = \"a\"\nprompt = \"Name\"\n"
                           "[[frame]]\nmodule = \"persona\"\n[[frame]]\nmodule = \"persona2\"\nclosing = true\n");
  dir.write("un3a.dat", "");
  dir.write("un3a.idx", "");
  const LessonPlan plan = load_lesson(dir.path());
  const fs::path folder = dir.path() / "state";
  const fs::path file = saved_place_file(folder, "T", "Sam");
  std::vector<std::string> notices;
  DriverOptions o;
  const PlaceKeeping keeping = use_saved_places(o, plan, folder, false, &notices);
  const auto& ended = keeping.lesson_ended;
  ASSERT_TRUE(o.saved_place && o.on_frame_boundary);
  // Nothing is saved yet; this must not add a notice, as the count further down shows.
  EXPECT_FALSE(o.saved_place("Sam").progress);
  vpc::Block b;
  b.add("learner_a", std::string("Sam"));
  o.on_frame_boundary({"T", 0, b});
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(o.saved_place("Sam").progress->frame, 0);
  // Another name leads to another file, so Sam's place is not offered to Kim.
  EXPECT_FALSE(o.saved_place("Kim").progress);
  // The last saved frame is 0, not the closing frame 1, so nothing is removed.
  ended();  // a lesson left with Q: the place stays
  EXPECT_TRUE(fs::exists(file));
  o.on_frame_boundary({"T", 1, b});  // the closing frame
  EXPECT_TRUE(fs::exists(file));
  ended();
  EXPECT_FALSE(fs::exists(file));
  std::ofstream(file) << "damaged";
  EXPECT_EQ(o.saved_place("Sam").notice.rfind("Your saved place is damaged", 0), 0u);
  // Only the damaged file has left a notice; the lookups that found no file added none.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind(file.string() + ": Your saved place is damaged", 0), 0u) << notices[0];

  // A frame that has carried out the pause it found is the place from then on.
  vpc::Block waiting = b;
  waiting.add("pause_code", 1.0f);
  // The block still names frame 0 while the boundary below announces frame 1, as when the pause
  // before the new frame is still to come.
  waiting.add(kDriverFrameField, 0.0f);
  o.on_frame_boundary({"T", 1, waiting});
  keeping.at_key_wait(waiting);  // still the pause before the frame
  // Still the block saved at the boundary, with its pause request.
  EXPECT_EQ(std::get<float>(*read_saved_place(file).progress->block.find("pause_code")), 1.0f);
  vpc::Block begun = waiting;
  begun.set("pause_code", 0.0f);
  // Now equal to the frame of the last boundary; without this the key wait would save nothing,
  // even with the pause over.
  begun.set(kDriverFrameField, 1.0f);
  keeping.at_key_wait(begun);
  const Progress now = *read_saved_place(file).progress;
  EXPECT_EQ(now.frame, 1);
  // The second save replaced the block but kept frame 1, so a resume does not repeat the pause.
  EXPECT_EQ(std::get<float>(*now.block.find("pause_code")), 0.0f);
  EXPECT_EQ(resume_frame(now, plan.script), 1u);

  DriverOptions fresh;
  use_saved_places(fresh, plan, folder, true, &notices);
  // A fresh start gets no offer of the old place, but its own progress is still saved.
  EXPECT_FALSE(fresh.saved_place);
  EXPECT_TRUE(fresh.on_frame_boundary);
}

}  // namespace
}  // namespace lesson
