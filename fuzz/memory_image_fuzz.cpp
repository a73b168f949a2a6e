// Fuzz target: DOS names through the drive mapping and load_memory_image into
// a fixed buffer. Nothing outside the mapped folder may ever be read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/error.h"
#include "tests/testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testkit::Bench* bench = [] {
    auto* b = new testkit::Bench({});
    b->dir.write("ZEBI.SCR", std::string(60, 'z'));
    b->dir.write("sub/INNER.BIN", std::string(500, 'i'));
    return b;
  }();
  if (size < 1) return 0;
  const size_t buffer_size = data[0];
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<uint8_t> buffer(buffer_size);
  try {
    const auto path = bench->machine.drives.resolve(name);
    const auto root = std::filesystem::canonical(bench->dir.path());
    if (path.string().rfind(root.string(), 0) != 0) __builtin_trap();
    const size_t n = bench->machine.load_memory_image(name, buffer);
    if (n > buffer_size) __builtin_trap();
  } catch (const vpc::PlatformError&) {
  }
  return 0;
}
