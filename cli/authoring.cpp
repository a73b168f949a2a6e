// The lesson subcommands build, check and shots.
#include "cli/authoring.h"

#include <cstdio>

#include "cli/exit_status.h"
#include "driver/lesson_plan.h"
#include "tools/check.h"
#include "tools/lesson_source.h"
#include "tools/shots.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

constexpr int kOk = 0, kFound = 1;

void report_build(const fs::path& src, const fs::path& out, const CompiledLesson& l) {
  std::printf("%s: %zu records, %zu frames -> %s\n", src.string().c_str(), l.records.size(), l.index.frames.size(),
              out.string().c_str());
}

}  // namespace

int run_build_command(const fs::path& src, const fs::path& dest) {
  try {
    if (fs::is_directory(src)) {
      const LessonScript script = load_lesson_script((src / kScriptFile).string());
      report_build(src / script.source, src / kRecordFile, build_lesson_file(src / script.source, src / kRecordFile));
      if (!script.help_source.empty())
        report_build(src / script.help_source, src / kHelpFile,
                     build_lesson_file(src / script.help_source, src / kHelpFile));
    } else {
      const fs::path out = dest.empty() ? src.parent_path() / kRecordFile : dest;
      report_build(src, out, build_lesson_file(src, out));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson build: %s\n", e.what());
    return kFound;
  }
  return kOk;
}

int run_check_command(const fs::path& dir) {
  try {
    const CheckReport r = check_lesson(dir);
    std::fputs(r.text().c_str(), stdout);
    std::printf("%s: %zu breaches, %zu warnings\n", dir.string().c_str(), r.breaches(), r.warnings());
    return r.breaches() == 0 ? kOk : kFound;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson check: %s\n", e.what());
    return kExitUsage;
  }
}

int run_shots_command(const fs::path& dir, const fs::path& keys, const fs::path& out,
                      const std::map<std::string, std::string>& learner) {
  try {
    const ShotsResult r = take_shots(dir, keys, out, learner);
    std::printf("%zu screens -> %s\n", r.shots.size(), (out / "index.html").string().c_str());
    if (!r.complete) {
      std::fprintf(stderr, "lesson shots: the run ended early: %s\n", r.error.c_str());
      return kFound;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lesson shots: %s\n", e.what());
    return kExitUsage;
  }
  return kOk;
}

}  // namespace lesson
