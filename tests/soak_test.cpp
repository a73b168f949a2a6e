// Soak: the demo lesson played headless again and again in one process. The
// memory in use must not grow with the number of program switches.
//
// LPC_SOAK_FRAMES sets how many frames to play (default 1000; 10000 for the
// full soak). The figures are printed for the record.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Exported by the AddressSanitizer runtime of both compilers.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "play/play.h"
#include "driver/lesson_plan.h"
#include "platform/key_script.h"

namespace {

// The memory in use, in KiB. Under AddressSanitizer the resident size grows
// with its quarantine of freed blocks, so there the live heap is counted.
long resident_kib() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

TEST(Soak, DemoLessonInALoopDoesNotGrow) {
  const long frames_wanted = std::getenv("LPC_SOAK_FRAMES") ? std::atol(std::getenv("LPC_SOAK_FRAMES")) : 1000;
  const auto folder = std::filesystem::path(LPC_SOURCE_DIR) / "lessons" / "demo";
  auto plan = std::make_shared<const lesson::LessonPlan>(lesson::load_lesson(folder));
  const auto keys = vpc::parse_key_script(lesson::read_text_file(folder / "demo-keys.txt"), "demo-keys.txt");

  long frames = 0, switches = 0, plays = 0;
  long after_first = 0;
  while (frames < frames_wanted) {
    vpc::Machine machine;
    const lesson::HeadlessRun run = lesson::play_headless(plan, keys, machine);
    ASSERT_GT(run.frames.size(), 0u);
    frames += static_cast<long>(run.frames.size());
    switches += run.switches;
    if (++plays == 2) after_first = resident_kib();  // warm: allocator pools and statics settled
  }
  const long at_end = resident_kib();
  std::printf("soak: %ld plays, %ld frames, %ld switches; in use %ld KiB after 2 plays, %ld KiB at the end\n",
              plays, frames, switches, after_first, at_end);
  // A leak of even a few hundred bytes a switch would show as megabytes here.
  EXPECT_LT(at_end - after_first, 2048) << "memory grew across " << switches << " switches";
}

}  // namespace
