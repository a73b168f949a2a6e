// The skeleton of every program: the deferred pause, prompt blanking, quit check, return, wait_space.
#include "common/module.h"

#include <cassert>
#include <cmath>

#include "common/protocol.h"
#include "platform/error.h"

namespace lesson {

void Module::load_clear_window_routine() {
  m.load_memory_image(block.data_drive + ":" + kRoutineFile, routine_);
  routine_loaded_ = true;
}

const std::string& Module::record() const {
  assert(record_bound_);
  return m.record_buffer();
}

void Module::read_record(long n) {
  assert(record_bound_);
  m.read_record(n);
}

std::string Module::read_pause_key() {
  for (;;) {
    std::string k = m.poll_key();
    if (k.empty()) continue;
    if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') k[0] = static_cast<char>(k[0] - 32);
    return k;
  }
}

void Module::move_to_position(const std::string& position) {
  const PromptPosition p = prompt_position(position);
  if (!on_screen(p, m.screen)) {
    vpc::fail(vpc::kIllegalFunctionCall, "prompt_pos \"" + position + "\" is not a screen position (row " +
                                             std::to_string(p.row) + ", column " + std::to_string(p.col) + ")");
  }
  m.screen.move_cursor(p.row, p.col);
}

// The same in all nine programs. The keyboard is not emptied first: a key
// typed before the program started is the first key the pause reads.
void Module::set_graphics_text_colour(int value) {
  const float address = block.text_colour_addr;
  if (!std::isfinite(address) || address < 0.0f || address > 65535.0f) {
    vpc::fail(vpc::kOverflow, "text_colour_addr " + std::to_string(address) + " is not a 16-bit address");
  }
  m.poke(std::lround(address), value);
}

void Module::run_pending_pause() {
  const int mode = pause_mode(block.pause_code);
  block.pause_mode = static_cast<float>(mode);
  if (mode != 0) {
    for (;;) {
      block.set_flag(block.quit_flag, false);
      const PauseAnswer answer = pause_answer(mode, read_pause_key());
      if (answer == PauseAnswer::quit) block.set_flag(block.quit_flag, true);
      if (answer != PauseAnswer::wait) break;
    }
    move_to_position(block.prompt_pos);
    m.screen.put_text(std::string(block.prompt_text.size(), ' '));
  }
  block.pause_code = 0;
}

void Module::quit_check() {
  if (is_true(block.quit_flag)) return_now();
}

void Module::return_now() { m.switch_program(block.return_program); }

void Module::finish(float pause, const std::string& position) {
  block.pause_code = pause;
  block.prompt_pos = position;
  return_now();
}

void Module::clear_window(int16_t fill_colour, int16_t top_row, int16_t left_col, int16_t bottom_row,
                          int16_t right_col) {
  assert(routine_loaded_);
  m.screen.clear_window(fill_colour, top_row, left_col, bottom_row, right_col);
}

void Module::wait_space(bool black_background) {
  if (black_background) {
    m.screen.set_colours(15, 0);
  } else {
    m.screen.set_colours(15);
  }
  m.discard_keys();
  const std::string& t = block.status(whole(block.status_index, "status_index"));
  // The text ends in column 78: one of more than 78 characters would start
  // left of column 1, which the cursor move reports.
  const int col = 79 - static_cast<int>(t.size());
  at(25, col);
  put(t);
  // An extended key arrives as 0 and its scan code; the scan code is taken
  // with it, so that one whose code is 32 (Alt+D) never passes for Space.
  for (;;) {
    const char k = m.wait_key();
    if (k == ' ') break;
    if (k == '\0') m.wait_key();
  }
  at(25, col);
  put(std::string(t.size(), ' '));
}

}  // namespace lesson
