// Fuzz target: image blocks (the marker file, logo_image) through put_image,
// at positions taken from the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/error.h"
#include "platform/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int x = static_cast<int16_t>(data[0] | (data[1] << 8));
  const int y = static_cast<int16_t>(data[2] | (data[3] << 8));
  vpc::Screen s;
  s.set_graphics_mode();
  try {
    s.put_image(x, y, std::span<const uint8_t>(data + 4, size - 4), "fuzz image");
  } catch (const vpc::PlatformError&) {
  }
  return 0;
}
