// Fuzz target: the machine state file reader, on any bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "common/shared_block.h"
#include "platform/error.h"
#include "platform/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
  if (j.is_discarded()) return 0;
  vpc::Machine m;
  try {
    vpc::state_from_json(m, j, std::filesystem::temp_directory_path() / "lpc-fuzz-none", "fuzz");
    lesson::complete_block(m.block);
    (void)vpc::state_to_json(m, std::filesystem::temp_directory_path());
  } catch (const vpc::StateFileError&) {
  } catch (const vpc::PlatformError&) {
  }
  return 0;
}
