// Fuzz target: the lesson source compiler. Every record it makes is 40 bytes,
// and the records of a two-record line join back into the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/lesson_error.h"
#include "tools/lesson_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const lesson::CompiledLesson c = lesson::compile_lesson_source(text, "fuzz.src");
    for (const auto& r : c.records)
      if (r.size() != 40) __builtin_trap();
    if (c.record_lines.size() != c.records.size()) __builtin_trap();
    (void)lesson::FrameIndex::parse(c.index.to_text(), "fuzz.idx");
  } catch (const lesson::LessonError&) {
  }
  // The pair split on its own, with the line cut to 80 characters.
  const std::string line = text.substr(0, 80);
  std::string first, second;
  if (lesson::split_pair(line, first, second)) {
    if (first.size() > 40 || second.size() > 40) __builtin_trap();
    std::string trimmed = first;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    std::string joined = trimmed + second;
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    std::string want = line;
    while (!want.empty() && want.back() == ' ') want.pop_back();
    if (joined != want) __builtin_trap();
  }
  return 0;
}
