// Fuzz target: `lesson check` on a random lesson folder. The input is the
// lesson script, a NUL, and the lesson source; the folder holds the demo's
// images. The check must report, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/lesson_error.h"
#include "platform/error.h"
#include "tests/testkit.h"
#include "tools/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testkit::TempDir* dir = [] {
    auto* d = new testkit::TempDir;
    d->write("CLRWND2.BIN", std::string(16, '\x90'));
    std::string zebi = std::string("\x08\x00\x04\x00", 4) + std::string(98, '\x55');
    d->write("ZEBI.scr", zebi);
    return d;
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  if (nul == std::string::npos) return 0;
  dir->write("lesson.toml", input.substr(0, nul));
  dir->write("lesson.src", input.substr(nul + 1));
  dir->write("help.src", "@frame help\nHelp text.\n");
  try {
    const lesson::CheckReport r = lesson::check_lesson(dir->path());
    (void)r.text();
  } catch (const lesson::LessonError&) {
  } catch (const vpc::PlatformError&) {
  }
  return 0;
}
