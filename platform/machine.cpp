// The machine's own operations: speaker, delays, the text colour byte, file 1, memory images, switching.
#include "platform/machine.h"

#include <filesystem>

#include "platform/error.h"

namespace vpc {

void Machine::beep() {
  // A count, not a clock: it stops at the largest value a state file holds
  // (2^31 - 1) rather than run past what the next program would accept.
  if (beeps_ < kMaxBeeps) ++beeps_;
  if (front_) front_->beep();
}

void Machine::delay_ms(int ms) {
  if (front_) front_->delay(screen, ms);
}

void Machine::poke(long address, int value) {
  if (address != kTextColourAddress) {
    fail(kIllegalFunctionCall, "no memory at address " + std::to_string(address) +
                                   " (only the graphics text colour byte, " + std::to_string(kTextColourAddress) +
                                   ", can be written)");
  }
  if (value < 0 || value > 255) fail(kIllegalFunctionCall, "byte value " + std::to_string(value));
  screen.set_graphics_text_colour(static_cast<uint8_t>(value));
}

void Machine::open_records(const std::string& dos_name, int record_length) {
  if (file1_) fail("File already open", "file 1 (" + file1_->dos_name() + ")");
  auto path = drives.resolve(dos_name);
  file1_ = std::make_unique<RecordFile>(dos_name, path, record_length);
  record_.assign(static_cast<size_t>(record_length), ' ');
}

void Machine::close_records() { file1_.reset(); }

void Machine::set_record_buffer(std::string bytes) {
  if (!file1_) fail(kBadFileMode, "file 1 is not open");
  bytes.resize(static_cast<size_t>(file1_->record_length()), ' ');
  record_ = std::move(bytes);
}

void Machine::read_record(long n) {
  if (!file1_) fail(kBadFileMode, "file 1 is not open");
  file1_->read(n, record_);
}

size_t Machine::load_memory_image(const std::string& dos_name, std::span<uint8_t> buffer) {
  auto path = drives.resolve(dos_name);
  // The buffer is a hard limit: the PC would copy on into whatever memory
  // follows, here a file that does not fit is refused and nothing is copied.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > buffer.size()) {
    fail(kOutOfMemory, dos_name + " (" + std::to_string(size) + " bytes) does not fit its buffer of " +
                           std::to_string(buffer.size()) + " bytes");
  }
  // The read keeps the limit too, for a file that grows after the size check.
  const auto data = read_host_file(path, dos_name, buffer.size());
  std::copy(data.begin(), data.end(), buffer.begin());
  return data.size();
}

void Machine::switch_program(const std::string& name) {
  if (name.empty()) fail(kIllegalFunctionCall, "switch to a program with no name");
  next_program_ = name;
  throw SwitchRequest{name};
}

}  // namespace vpc
