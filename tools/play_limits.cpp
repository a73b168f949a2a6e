// The runner's play-time limits, found before the lesson is played.
#include "tools/play_limits.h"

#include "common/shared_block.h"
#include "driver/lesson_error.h"
#include "platform/error.h"
#include "platform/host_file.h"

namespace lesson {
namespace {

// The texts of the block each module takes as a number, with their names.
std::vector<std::pair<const char*, const std::string*>> numeric_texts(const ScriptFrame& f) {
  // Names count from 1 and args from 0, so frame_arg5 is args[4]. The entries between are words
  // such as "WRAP", not numbers. args is indexed directly, so gframe needs five entries and
  // choiceq four. The pointers lead into f, which must outlive the result.
  if (f.module == "gframe") return {{"frame_arg1", &f.args[0]}, {"frame_arg2", &f.args[1]}, {"frame_arg5", &f.args[4]}};
  if (f.module == "choiceq") return {{"frame_arg3", &f.args[2]}, {"frame_arg4", &f.args[3]}};
  if (f.module == "tabledemo") return {{"layout", &f.layout}};
  return {};
}

}  // namespace

std::vector<Finding> play_limit_findings(const LessonScript& script, const CompiledLesson& lesson,
                                         const std::string& source_name, const CompiledLesson* help,
                                         const std::string& help_name) {
  std::vector<Finding> out;
  // A null f marks a finding about a whole file: frame and module stay unset and i is not used.
  auto add = [&](const ScriptFrame* f, size_t i, const std::string& file, long line, const std::string& message) {
    Finding finding;
    finding.file = file;
    finding.line = line;
    if (f) {
      finding.frame = f->name(i);
      finding.module = f->module;
    }
    finding.message = message;
    out.push_back(finding);
  };
  // The same rounding the modules use, so that check and play cannot differ.
  auto rounds = [&](const ScriptFrame& f, size_t i, double value, const std::string& what) {
    // Only the exception matters; the rounded value is dropped. Catching it here lets the check go
    // on and list further breaches, where the runner would stop at the first.
    try {
      round16(value, what);
    } catch (const vpc::PlatformError& e) {
      add(&f, i, script.file_name, f.line, std::string(e.what()) + ": the runner stops here");
    }
  };
  auto record_file_size = [&](const CompiledLesson& l, const std::string& name) {
    // Records are 40 bytes each, so five make 200. A file of exactly the limit passes.
    const size_t bytes = l.record_file().size();
    if (bytes > vpc::kRecordFileLimit)
      add(nullptr, 0, name, 0,
          "builds a record file of " + std::to_string(bytes) + " bytes; the programs open " +
              std::to_string(vpc::kRecordFileLimit) + " bytes at most");
  };
  record_file_size(lesson, source_name);
  if (help) record_file_size(*help, help_name);
  for (size_t i = 0; i < script.frames.size(); ++i) {
    const ScriptFrame& f = script.frames[i];
    if (!f.label.empty()) {
      // Frames without a label, or whose label is not in the index, have no record range to test.
      if (const FrameEntry* e = lesson.index.find(f.label)) {
        rounds(f, i, static_cast<double>(e->first), "frame_first");
        rounds(f, i, static_cast<double>(e->last), "frame_last");
      }
    }
    for (const auto& [name, text] : numeric_texts(f)) rounds(f, i, numeric_value(*text), name);
    if (f.module == "choiceq") {
      // The cast comes before the addition, so the sum is made in floating point and cannot wrap
      // round before round16 sees it.
      rounds(f, i, static_cast<double>(f.params.default_pause) + f.params.pause_add_a, "default_pause + pause_add_a");
      rounds(f, i, static_cast<double>(f.params.default_pause) + f.params.pause_add_b, "default_pause + pause_add_b");
    }
  }
  return out;
}

}  // namespace lesson
