// Fuzz target: the lesson script (TOML) reader and its label check against a
// frame index, on any bytes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "driver/frame_index.h"
#include "driver/lesson_error.h"
#include "driver/lesson_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const lesson::LessonScript script = lesson::parse_lesson_script(text, "fuzz.toml");
    lesson::FrameIndex index = lesson::FrameIndex::parse("intro 1 10 1\n", "fuzz.idx");
    lesson::resolve_labels(script, index);
  } catch (const lesson::LessonError&) {
  }
  return 0;
}
