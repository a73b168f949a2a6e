// Fuzz target: records through read_block and substitute_and_reflow, with
// slot texts (self-naming ones included) and bounds taken from the input.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "common/frame_text.h"
#include "platform/error.h"
#include "tests/testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static testkit::Bench* bench = [] { return new testkit::Bench({}); }();
  const int form = data[0] % 3;
  const int last = data[1];
  const int margin = 1 + data[2] % 20;
  const int width = margin + 1 + data[3] % 60;
  const int slot_bytes = data[4] % 64;
  std::string rest(reinterpret_cast<const char*>(data + 5), size - 5);
  std::string slots = rest.substr(0, std::min<size_t>(rest.size(), static_cast<size_t>(slot_bytes)));
  std::string file = rest.substr(slots.size());

  vpc::Machine& m = bench->machine;
  m.close_records();
  bench->dir.write("FUZZ.DAT", file);
  m.open_records("C:FUZZ.DAT", 40);
  lesson::Module mod(m);
  mod.bind_record();
  mod.block.frame_last = static_cast<float>(last);
  for (int i = 0; i < 10; ++i) mod.block.slot(i).clear();
  // Slot texts separated by '|': "&0" in slot 0 names itself.
  int k = 0;
  for (char c : slots) {
    if (c == '|') {
      if (++k == 10) break;
    } else {
      mod.block.slot(k) += c;
    }
  }
  try {
    lesson::LineBuffer buffer;
    long next = lesson::read_block(mod, buffer, 1, static_cast<lesson::LineForm>(form));
    (void)next;
    lesson::substitute_and_reflow(buffer, mod.block, margin, width);
    for (const auto& line : buffer.lines) {
      if (line.size() > static_cast<size_t>(width) && line.find_first_not_of(' ') != std::string::npos) {
        // A line of break characters only may stay longer; anything else is a fault.
        bool only_breaks = true;
        for (unsigned char c : line) only_breaks = only_breaks && lesson::is_break(c);
        if (!only_breaks) __builtin_trap();
      }
    }
  } catch (const vpc::PlatformError&) {
  }
  return 0;
}
