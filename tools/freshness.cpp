// The lesson's built files brought up to date with its sources.
#include "tools/freshness.h"

#include <fstream>
#include <sstream>

#include "driver/lesson_plan.h"
#include "tools/lesson_source.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Build {
  fs::path source, record_file;
  CompiledLesson compiled;
  bool stale() const {
    fs::path index = record_file;
    index.replace_extension(".idx");
    return contents(record_file) != compiled.record_file() || contents(index) != compiled.index.to_text();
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
