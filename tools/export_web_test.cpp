// `lesson export --web` on the demo lesson with a stand-in player folder: the
// static folder, the single file, what it refuses to overwrite, and the one
// line that says what to install when there is no player.
#include "tools/export_web.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testkit.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

const fs::path kDemo = fs::path(LPC_SOURCE_DIR) / "lessons" / "demo";
using testkit::slurp;

// The player's files: the real page template and style, stand-ins for the
// built script and wasm (the export copies, it does not look inside them).
struct Player {
  testkit::TempDir dir;
  Player() {
    dir.write("index.html", slurp(fs::path(LPC_SOURCE_DIR) / "frontends" / "web" / "index.html"));
    dir.write("player.css", "body{}\n");
    dir.write("player.js", "window.LessonPlayer = {}; // </script> inside a script text\n");
    dir.write("lesson-pc.js", "var createLessonPc;\n");
    dir.write("lesson-pc.wasm", std::string("\0asm\x01\0\0\0", 8));
  }
};

TEST(ExportWeb, AStaticFolderWithThePlayerAndTheLessonsBuiltFiles) {
  Player player;
  testkit::TempDir out;
  const fs::path site = out.path() / "site";
  const WebExportResult r = export_web(player.dir.path(), kDemo, site, false);
  EXPECT_EQ(r.page, site / "index.html");
  for (const char* f : {"lesson-pc.js", "lesson-pc.wasm", "player.js", "player.css"})
    EXPECT_EQ(slurp(site / f), slurp(player.dir.path() / f)) << f;
  const std::vector<std::string> files = web_lesson_files(kDemo);
  for (const char* f : {"lesson.toml", "un3a.dat", "un3a.idx", "help.dat", "ZEBI.scr", "clrwnd2.bin", "logo.img"})
    EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << f;
  for (const std::string& f : files) EXPECT_EQ(slurp(site / "lesson" / f), slurp(kDemo / f)) << f;
  EXPECT_FALSE(fs::exists(site / "lesson" / "lesson.src"));  // sources stay home
  const std::string page = slurp(site / "index.html");
  EXPECT_NE(page.find("<title>Objectives, benefits and features</title>"), std::string::npos);
  EXPECT_NE(page.find("\"un3a.dat\""), std::string::npos);
  EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder left";
  EXPECT_EQ(slurp(site / "lesson" / "files.json").substr(0, 16), "[\"lesson.toml\", ");

  // Again into the same folder: an earlier export is replaced, files of
  // another lesson under lesson/ go.
  testkit::TempDir stray;
  fs::copy_file(stray.write("old.dat", "x"), site / "lesson" / "old.dat");
  EXPECT_NO_THROW(export_web(player.dir.path(), kDemo, site, false));
  EXPECT_FALSE(fs::exists(site / "lesson" / "old.dat"));
}

TEST(ExportWeb, OneFileWithEverythingInside) {
  Player player;
  testkit::TempDir out;
  const fs::path file = out.path() / "demo.html";
  export_web(player.dir.path(), kDemo, file, true);
  const std::string page = slurp(file);
  EXPECT_NE(page.find("window.LessonPcEmbedded = {wasm: \"AGFzbQEAAAA=\""), std::string::npos);
  EXPECT_NE(page.find("\"lesson.toml\": \""), std::string::npos);
  EXPECT_NE(page.find("var createLessonPc;"), std::string::npos);
  EXPECT_NE(page.find("body{}"), std::string::npos);
  // A "</script>" inside an inlined script would end it early.
  EXPECT_NE(page.find("// <\\/script> inside a script text"), std::string::npos);
  EXPECT_EQ(page.find("src=\""), std::string::npos) << "nothing is fetched";
  EXPECT_NO_THROW(export_web(player.dir.path(), kDemo, file, true));  // an earlier export
}

TEST(ExportWeb, NothingElseIsOverwritten) {
  Player player;
  testkit::TempDir out;
  const fs::path mine = out.write("notes/todo.txt", "mine");
  EXPECT_THROW(export_web(player.dir.path(), kDemo, out.path() / "notes", false), std::runtime_error);
  EXPECT_EQ(slurp(mine), "mine");
  const fs::path page = out.write("page.html", "<html>mine</html>");
  try {
    export_web(player.dir.path(), kDemo, page, true);
    FAIL() << "overwrote page.html";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("page.html: exists and is not a page that lesson export wrote"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(slurp(page), "<html>mine</html>");
  EXPECT_THROW(export_web(player.dir.path(), out.path() / "no-lesson", out.path() / "x", false), std::exception);
}

TEST(ExportWeb, WithoutAPlayerTheCommandSaysWhatToInstall) {
  testkit::TempDir empty;
  testing::internal::CaptureStderr();
  const int status = run_export_command(empty.path() / "out", kDemo, false, empty.path(), empty.path() / "lesson");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err,
            "lesson export: the web player is not built: install emscripten (sudo apt-get install emscripten) and "
            "build again\n");
  EXPECT_FALSE(fs::exists(empty.path() / "out"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_export_command({"--lesson", kDemo.string()}, empty.path() / "lesson"), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--web OUT is needed"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_export_command({"--web", (empty.path() / "out").string(), "--player", empty.path().string()},
                               empty.path() / "lesson"),
            2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("install emscripten"), std::string::npos);
}

}  // namespace
}  // namespace lesson
