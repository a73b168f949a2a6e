// Fuzz target: key scripts, parsed and then delivered to a waiting keyboard.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/error.h"
#include "platform/key_script.h"

// Rejected script text and a script that runs out of keys are both normal ends; any other
// exception escapes to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto keys = vpc::parse_key_script(text, "fuzz");
    vpc::Machine m;
    vpc::ScriptFrontEnd front(keys);
    m.set_front_end(&front);
    front.start(m.keyboard);
    // Three keys give 8 passes with two reads each, so the reads outnumber the parsed keys even
    // without the discards.
    for (size_t i = 0; i < keys.size() * 2 + 2; ++i) {
      if (i % 3 == 0) m.discard_keys();
      (void)m.wait_key();
      (void)m.poll_key();
    }
  } catch (const std::invalid_argument&) {
  } catch (const vpc::KeysExhausted&) {
  }
  return 0;
}
