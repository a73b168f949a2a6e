// The module reference (docs/modules.md) against the demo lesson: every
// picture is the demo's frame as `lesson shots` takes it today, and every
// example frame is the demo's source as it stands. UPDATE_GOLDEN=1 takes the
// pictures anew; review them in the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "tests/testkit.h"
#include "tools/shots.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kRoot = LPC_SOURCE_DIR;
const fs::path kDemo = kRoot / "lessons" / "demo";
const fs::path kDocs = kRoot / "docs";
using testkit::slurp;

struct Picture {
  const char* file;   // in docs/img
  const char* frame;  // the demo frame it shows
  int step;           // its shot among that frame's, from 1
};

const Picture kPictures[] = {
    {"gframe.png", "welcome-2", 1},         {"yesnoq.png", "kinds", 1},
    {"wframe.png", "three-windows", 3},     {"splitframe.png", "panels", 1},
    {"tabledemo-1.png", "table-placeholders", 1}, {"tabledemo-2.png", "table-example", 2},
    {"choiceq-1.png", "quiz-wide", 1},      {"choiceq-2.png", "quiz-narrow", 1},
    {"sheetedit-help.png", "worksheet", 1}, {"sheetedit.png", "worksheet", 3},
};

// The screen behind each picture is pinned by its text dump (the picture is
// drawn from it); the PNG beside it is for the reader and is taken anew with it.
TEST(ModuleReference, PicturesAreTheDemoAsItPlaysToday) {
  testkit::TempDir t;
  const ShotsResult r = take_shots(kDemo, t.path());
  ASSERT_TRUE(r.complete) << r.error;
  std::map<std::string, std::vector<std::string>> shots;  // frame -> shot names
  for (const Shot& s : r.shots) shots[s.frame].push_back(s.name);
  const bool update = std::getenv("UPDATE_GOLDEN") != nullptr;
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.file);
    const auto& of_frame = shots[p.frame];
    ASSERT_GE(of_frame.size(), static_cast<size_t>(p.step)) << p.frame;
    const std::string shot = of_frame[static_cast<size_t>(p.step - 1)];
    const fs::path png = kDocs / "img" / p.file;
    fs::path dump = kRoot / "tools" / "testdata" / "docs" / p.file;
    dump.replace_extension(".txt");
    if (update) {
      fs::create_directories(png.parent_path());
      fs::create_directories(dump.parent_path());
      fs::copy_file(t.path() / (shot + ".png"), png, fs::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(testkit::matches_golden(slurp(t.path() / (shot + ".txt")), dump))
        << png << " no longer shows the demo's frame as it plays (UPDATE_GOLDEN=1 takes it anew)";
    const std::string head = slurp(png).substr(0, 24);
    ASSERT_EQ(head.size(), 24u) << png;
    EXPECT_EQ(head.substr(1, 3), "PNG");
    EXPECT_EQ(head.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x90", 8));  // 640 x 400
  }
}

TEST(ModuleReference, NamesEveryPictureAndQuotesTheDemoSource) {
  const std::string doc = slurp(kDocs / "modules.md");
  ASSERT_FALSE(doc.empty());
  std::set<std::string> named, wanted;
  const std::regex image(R"(!\[[^\]]*\]\(img/([^)]+)\))");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), image); it != std::sregex_iterator(); ++it)
    named.insert((*it)[1]);
  for (const Picture& p : kPictures) wanted.insert(p.file);
  EXPECT_EQ(named, wanted);

  const std::string source = slurp(kDemo / "lesson.src");
  size_t quotes = 0;
  for (size_t at = doc.find("```text demo\n"); at != std::string::npos; at = doc.find("```text demo\n", at + 1)) {
    const size_t from = at + 13, to = doc.find("```", from);
    const std::string quote = doc.substr(from, to - from);
    EXPECT_NE(source.find(quote), std::string::npos) << "not in the demo's lesson.src:\n" << quote;
    ++quotes;
  }
  EXPECT_GE(quotes, 7u);
  EXPECT_NE(slurp(kRoot / "README.md").find("docs/modules.md"), std::string::npos);
}

}  // namespace
}  // namespace lesson
