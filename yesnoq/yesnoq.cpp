// yesnoq: the six-answer yes/no exercise on the graphics screen. The learner
// types Y or N into six fields; after a short pause every field shows the
// expected "Y", and a second block of text follows below.
#include "yesnoq/yesnoq.h"

#include <array>
#include <cmath>
#include <string>

#include "common/frame_text.h"
#include "common/module.h"
#include "common/protocol.h"
#include "platform/error.h"

namespace lesson {
namespace {

constexpr std::array<int, 6> kAnswerRows = {13, 14, 16, 17, 18, 19};
constexpr int kAnswerCol = 5;
// The pause before the expected answers appear: long enough to see the
// learner's six letters, short enough not to feel like a wait.
constexpr int kRevealDelayMs = 1000;

class YesNoQuestion {
 public:
  explicit YesNoQuestion(vpc::Machine& machine) : mod_(machine), m_(machine), b_(mod_.block) {}

  [[noreturn]] void run() {
    mod_.bind_record();
    mod_.run_pending_pause();
    mod_.quit_check();

    const int graphics_background = (is_true(b_.mono_flag) || is_true(b_.display_flag2)) ? 8 : 19;
    m_.screen.set_graphics_mode();
    m_.screen.set_graphics_colours(graphics_background, std::nullopt);
    m_.screen.clear_screen();
    m_.screen.draw_line(10, 0, 10, 199, 3);
    m_.screen.draw_line(12, 2, 12, 199, 3);
    m_.screen.draw_line(10, 0, 319, 0, 3);
    m_.screen.draw_line(12, 2, 319, 2, 3);

    record_no_ = mod_.whole(b_.frame_first, "frame_first");
    show_block(3, 3);
    ask_answers();
    m_.delay_ms(kRevealDelayMs);
    for (int row : kAnswerRows) {
      mod_.set_graphics_text_colour(2);
      mod_.at(row, kAnswerCol);
      mod_.put("Y");
    }
    show_block(22, 3);
    mod_.finish(b_.default_pause, kPromptPos40);
  }

 private:
  // Each record is written as soon as it is read; only its first "&" marker
  // is replaced.
  void show_block(int text_row, int text_col) {
    const long last = mod_.whole(b_.frame_last, "frame_last");
    mod_.set_graphics_text_colour(3);
    mod_.read_record(record_no_);
    while (mod_.record()[0] != '>' && within_block(record_no_, last, LineForm::single)) {
      const std::string line = simple_substitute(mod_.record(), b_.subst);
      mod_.at(text_row, text_col);
      mod_.put(line.substr(0, static_cast<size_t>(40 - text_col)));
      ++text_row;
      mod_.read_record(++record_no_);
    }
    ++record_no_;
  }

  void ask_answers() {
    m_.discard_keys();
    for (int row : kAnswerRows) {
      mod_.set_graphics_text_colour(1);
      mod_.at(row, kAnswerCol);
      mod_.put("_");
      const char answer = read_answer();
      mod_.at(row, kAnswerCol);
      mod_.put(std::string(1, static_cast<char>(answer & 223)));
    }
  }

  // Waits for Y, N, y or n; every other key beeps. An extended key (0, then
  // its scan byte) is one refused key: one beep, and its scan byte is never
  // taken for a letter (Alt+2 would otherwise deliver "y").
  char read_answer() {
    for (;;) {
      const char k = m_.wait_key();
      if (k == 'Y' || k == 'N' || k == 'y' || k == 'n') return k;
      m_.beep();
      if (k == '\0') m_.wait_key();
    }
  }

  Module mod_;
  vpc::Machine& m_;
  SharedBlock& b_;
  long record_no_ = 0;
};

}  // namespace

void run_yesnoq(vpc::Machine& machine) { YesNoQuestion(machine).run(); }

const ModuleProfile yesnoq_profile = {
    .name = "yesnoq", .run = run_yesnoq, .reads_lesson_file = true, .draws = true,
    .files = {}, .screen = graphics_screen, .check = check_yesnoq};

}  // namespace lesson
