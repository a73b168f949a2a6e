// Fuzz target: a state that loads is saved, loaded again and saved again;
// both saves must be the same bytes and the second load must succeed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/shared_block.h"
#include "platform/error.h"
#include "platform/state_file.h"
#include "state_folder.inc"
#include "tests/testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::TempDir* dir = &state_folder();
  const auto in = dir->write("in.json", std::string(reinterpret_cast<const char*>(data), size));
  const auto first = dir->path() / "first.json", second = dir->path() / "second.json";
  vpc::Machine m;
  try {
    vpc::load_state(m, in);
  } catch (const vpc::StateFileError&) {
    return 0;
  } catch (const vpc::PlatformError&) {
    return 0;
  }
  vpc::save_state(m, first);
  vpc::Machine again;
  vpc::load_state(again, first);  // an exception here is a fault: nothing may be written that cannot be read
  vpc::save_state(again, second);
  if (testkit::slurp(first) != testkit::slurp(second)) __builtin_trap();
  return 0;
}
