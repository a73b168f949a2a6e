// Fuzz target: the terminal input decoder, on any bytes, with flushes (the
// Esc timeout) wherever the input asks for one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontends/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vpc::KeyDecoder decoder;
  std::vector<vpc::Key> keys;
  for (size_t i = 0; i < size; ++i) {
    // A byte 0xFF followed by 0xFE stands for "the timeout passed here".
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFE) {
      decoder.flush(keys);
      ++i;
      continue;
    }
    decoder.feed(data[i], keys);
  }
  decoder.flush(keys);
  if (decoder.pending()) __builtin_trap();  // a flush always ends a sequence
  for (const vpc::Key& k : keys) {
    if (k.code == 0 && k.scan == 0) __builtin_trap();  // never a key of nothing
  }
  return 0;
}
