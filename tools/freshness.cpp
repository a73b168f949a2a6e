// The lesson's built files brought up to date with its sources.
#include "tools/freshness.h"


#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "platform/host_file.h"
#include "tools/lesson_source.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// A built file, or "" when there is none yet; anything else that stands in
// its way (a FIFO, a folder, no permission) is the lesson's fault, said now.
std::string contents(const fs::path& p, size_t limit) {
  try {
    return vpc::read_whole_file(p, limit);
  } catch (const vpc::HostFileError& e) {
    if (e.kind() == vpc::HostFileError::Kind::missing) return {};
    throw LessonError(e.what());
  }
}

struct Build {
  fs::path source, record_file;
  CompiledLesson compiled;
  bool stale() const {
    fs::path index = record_file;
    index.replace_extension(".idx");
    return contents(record_file, vpc::kRecordFileLimit) != compiled.record_file() ||
           contents(index, vpc::kFrameIndexLimit) != compiled.index.to_text();
  }
};

}  // namespace

std::string Freshness::note() const {
  if (rebuilt.empty()) return {};
  std::string s;
  for (const auto& r : rebuilt) s += (s.empty() ? "" : "; ") + r;
  return "rebuilt from a changed source: " + s;
}

Freshness bring_up_to_date(const fs::path& dir) {
  // No script: nothing to build from; loading the lesson says what is missing.
  std::error_code ec;
  if (!fs::exists(dir / kScriptFile, ec) && !fs::is_symlink(dir / kScriptFile, ec)) return {};
  const LessonScript script = load_lesson_script((dir / kScriptFile).string());
  std::vector<Build> builds;
  builds.push_back({dir / script.source, dir / kRecordFile, compile_lesson_file(dir / script.source)});
  if (!script.help_source.empty())
    builds.push_back({dir / script.help_source, dir / kHelpFile, compile_lesson_file(dir / script.help_source)});
  Freshness f;
  for (const Build& b : builds) {
    if (!b.stale()) continue;
    build_lesson_file(b.source, b.record_file);
    fs::path index = b.record_file.filename();
    index.replace_extension(".idx");
    f.rebuilt.push_back(b.source.filename().string() + " -> " + b.record_file.filename().string() + " + " +
                        index.string());
  }
  return f;
}

}  // namespace lesson
