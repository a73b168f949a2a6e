// Fuzz target: the frame index reader, and a lookup of every frame it gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/frame_index.h"
#include "driver/lesson_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const lesson::FrameIndex index = lesson::FrameIndex::parse(text, "fuzz.idx");
    for (const auto& f : index.frames) {
      const lesson::FrameEntry* e = index.find(f.label);
      if (!e || e->first < 1 || e->last < e->first) __builtin_trap();
    }
    // What the builder writes, the reader takes back unchanged.
    if (lesson::FrameIndex::parse(index.to_text(), "again.idx").to_text() != index.to_text()) __builtin_trap();
  } catch (const lesson::LessonError&) {
  }
  return 0;
}
