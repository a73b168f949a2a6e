// The skeleton that every lesson program wraps its frame in: start-up (record
// buffer, clear-window routine), the deferred pause, the quit check and the
// return. One implementation for all nine programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/module_files.h"
#include "common/shared_block.h"
#include "platform/machine.h"

namespace lesson {

inline constexpr int kRecordLength = 40;

class Module {
 public:
  explicit Module(vpc::Machine& machine) : m(machine), block(machine.block) {}

  vpc::Machine& m;
  SharedBlock block;

  // ---- start-up ----
  // Binds record to the 40-byte record buffer of file 1.
  void bind_record() { record_bound_ = true; }
  // Loads data_drive + ":" + kRoutineFile into the routine buffer. The image is
  // data: the routine itself is the console's clear_window, never executed.
  void load_clear_window_routine();
  // The 40 characters of the record last read.
  const std::string& record() const;
  void read_record(long n);

  // ---- the deferred pause ----
  void run_pending_pause();
  // The next key as poll_key delivers it, a-z folded to A-Z.
  std::string read_pause_key();
  // After the pause: a true quit_flag sends the program straight back.
  void quit_check();

  // ---- the return ----
  [[noreturn]] void return_now();
  // Leaves the pause request and switches to return_program.
  [[noreturn]] void finish(float pause, const std::string& position);

  // ---- shared helpers of the frames ----
  // Blanks a rectangle; all five values are kept (they are passed by value).
  void clear_window(int16_t fill_colour, int16_t top_row, int16_t left_col, int16_t bottom_row, int16_t right_col);
  // 7 when mono_flag is true, else 3.
  int text_colour() const { return is_true(block.mono_flag) ? 7 : 3; }
  // Empties the keyboard, shows status_text(status_index) on row 25 ending in
  // column 78, waits for Space (every other key ignored), then blanks it.
  // wframe also sets background 0 (black_background).
  void wait_space(bool black_background = false);
  // A shared-block number as a whole number (the field's name in any report).
  int16_t whole(float value, const char* field) const { return round16(value, field); }
  // The numeric value of a shared-block text, as a whole number.
  int16_t whole(const std::string& text, const char* field) const { return round16(numeric_value(text), field); }
  // Stores the graphics text colour in the byte that text_colour_addr names.
  void set_graphics_text_colour(int value);
  // Moves the cursor to a prompt position "RRCC".
  void move_to_position(const std::string& position);
  void put(const std::string& text) { m.screen.put_text(text); }
  void at(int row, int col) { m.screen.move_cursor(row, col); }
  void at_hidden(int row, int col) { m.screen.move_cursor(row, col, 0); }
  void fg(int colour) { m.screen.set_colours(colour); }
  void colours(int fg, int bg) { m.screen.set_colours(fg, bg); }

 private:
  bool record_bound_ = false;
  bool routine_loaded_ = false;
  std::array<uint8_t, kRoutineBufferSize> routine_{};
};

}  // namespace lesson
