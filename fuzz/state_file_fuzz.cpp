// Fuzz target: the machine state file as a program loads it, on any bytes:
// the bounded read, the nesting limit, the JSON parse with its exceptions and
// every field, in a real folder with a lesson file and a data folder, so that
// drives and file 1 resolve.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "common/shared_block.h"
#include "platform/error.h"
#include "platform/state_file.h"
#include "state_folder.inc"
#include "tests/testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::TempDir* dir = &state_folder();
  const auto file = dir->write("state.json", std::string(reinterpret_cast<const char*>(data), size));
  vpc::Machine m;
  try {
    vpc::load_state(m, file);
    lesson::complete_block(m.block);
    (void)vpc::state_to_json(m, dir->path());
  } catch (const vpc::StateFileError&) {
  } catch (const vpc::PlatformError&) {
  }
  return 0;
}
