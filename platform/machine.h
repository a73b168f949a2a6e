// The virtual PC as the programs see it: screen, keyboard, speaker, file 1,
// memory images, the shared block and program switching. A program gets a
// Machine and nothing else; the front end sits behind the FrontEnd seam.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/block.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace vpc {

// What a front end gives the machine. Keys (KeySource), the beep and timed
// pauses; it reads the screen when asked to wait, never writes it.
class FrontEnd : public KeySource {
 public:
  virtual void beep() {}
  // A deliberate pause: show the screen, then let ms milliseconds pass.
  virtual void delay(const Screen& screen, int ms) {
    (void)screen;
    (void)ms;
  }
};

// The address of the graphics text colour byte, as the lesson driver passes it
// in text_colour_addr: offset 78 of the interpreter's data segment.
inline constexpr int kTextColourAddress = 78;

class Machine {
 public:
  Screen screen;
  Keyboard keyboard;
  DriveMap drives;
  Block block;

  void set_front_end(FrontEnd* front) {
    front_ = front;
    keyboard.set_source(front);
  }
  FrontEnd* front_end() const { return front_; }

  // ---- keyboard and speaker ----
  std::string poll_key() { return keyboard.poll_key(screen); }
  char wait_key() { return keyboard.wait_key(screen); }
  void discard_keys() { keyboard.discard_keys(); }
  void beep();
  static constexpr long kMaxBeeps = 2147483647;  // the count saturates here
  long beeps() const { return beeps_; }
  void set_beeps(long n) { beeps_ = n < 0 ? 0 : n > kMaxBeeps ? kMaxBeeps : n; }
  void delay_ms(int ms);

  // ---- memory ----
  // Stores one byte at an address of the interpreter's data segment. The only
  // byte there is the graphics text colour; any other address is refused.
  void poke(long address, int value);

  // ---- file 1 and memory images ----
  void open_records(const std::string& dos_name, int record_length);
  void close_records();
  bool records_open() const { return file1_ != nullptr; }
  const RecordFile* file1() const { return file1_.get(); }
  // Reads record n of file 1 into the record buffer.
  void read_record(long n);
  // The record buffer of file 1 (record_length bytes after a read).
  const std::string& record_buffer() const { return record_; }
  // Restores the record buffer of an open file 1 (state files); the text is
  // cut or padded with spaces to the record length.
  void set_record_buffer(std::string bytes);
  // Copies a memory-image file into buffer; a file larger than the buffer is
  // refused. Returns the number of bytes copied. The image is data only: it is
  // never executed.
  size_t load_memory_image(const std::string& dos_name, std::span<uint8_t> buffer);

  // ---- programs ----
  // Ends the running program; the host starts the named one. Never returns.
  [[noreturn]] void switch_program(const std::string& name);
  // The program named by the last switch (for state files and the host).
  const std::string& next_program() const { return next_program_; }
  void set_next_program(std::string name) { next_program_ = std::move(name); }

 private:
  FrontEnd* front_ = nullptr;
  std::unique_ptr<RecordFile> file1_;
  std::string record_;
  long beeps_ = 0;
  std::string next_program_;
};

}  // namespace vpc
