// choiceq: a run of multiple-choice questions. Each question's text comes
// from the lesson file into a cleared window; the learner answers with one of
// the offered letters and is told on rows 23 and 24 whether it was right.
#include "choiceq/choiceq.h"

#include <cstdint>
#include <string>

#include "common/frame_text.h"
#include "common/module.h"
#include "common/protocol.h"
#include "platform/error.h"

namespace lesson {
namespace {

// "Type A,B or C - ": every letter but the last followed by a comma, the
// comma before the last letter replaced by " or ". Fewer than two letters
// make no question the learner can read, so that is a faulty frame.
std::string build_prompt(const std::string& choices) {
  if (choices.size() < 2) {
    vpc::fail(vpc::kIllegalFunctionCall,
              "frame_arg1 \"" + choices + "\" offers fewer than two answer letters for the question");
  }
  std::string list;
  for (size_t i = 0; i + 1 < choices.size(); ++i) {
    if (i > 0) list += ',';
    list += choices[i];
  }
  return "Type " + list + " or " + choices.back() + " - ";
}

class ChoiceQuestion {
 public:
  explicit ChoiceQuestion(vpc::Machine& machine) : mod_(machine), m_(machine), b_(mod_.block) {}

  [[noreturn]] void run() {
    mod_.bind_record();
    mod_.load_clear_window_routine();
    mod_.run_pending_pause();
    mod_.quit_check();

    wide_ = b_.layout == "1";
    layout_width_ = wide_ ? 80 : 40;
    question_colour_ = wide_ ? 6 : 11;
    window_colour_ = wide_ ? 0 : 19;
    // A monochrome display would need window colour 21 turned back to 0; no
    // layout uses 21, so this never changes anything. It stays so that a
    // layout with that colour gets the fallback.
    if ((is_true(b_.mono_flag) || is_true(b_.display_flag2)) && window_colour_ == 21) window_colour_ = 0;

    // The prompt is built when a question needs it: the narrow layout also
    // shortens the letters after the last question, and a prompt nobody sees
    // must not end the run with a report.
    const size_t questions = b_.frame_arg2.size();
    record_no_ = mod_.whole(b_.frame_first, "frame_first");
    for (size_t question_no = 1; question_no <= questions; ++question_no) {
      record_no_ = read_block(mod_, text_, record_no_, wide_ ? LineForm::pair_strict : LineForm::single) + 1;
      text_row_ = mod_.whole(b_.frame_arg3, "frame_arg3");
      text_col_ = mod_.whole(b_.frame_arg4, "frame_arg4");
      mod_.clear_window(window_colour_, text_row_, text_col_, 25, static_cast<int16_t>(layout_width_));
      show_question();
      ask(b_.frame_arg2[question_no - 1]);
      if (question_no < questions) pause_between_questions();
      if (!wide_ && !b_.frame_arg1.empty()) b_.frame_arg1.pop_back();
    }

    mod_.fg(15);
    if (wide_) {
      mod_.finish(b_.default_pause + b_.pause_add_a, kPromptPos80);
    } else {
      mod_.finish(b_.default_pause + b_.pause_add_b, kPromptPos40);
    }
  }

 private:
  // Lines stand one under the other and never reach column layout_width. A
  // line that would fall below row 25 is not written: the screen ends there.
  void show_question() {
    mod_.fg(question_colour_);
    const size_t room = static_cast<size_t>(layout_width_ - text_col_);
    for (int i = 1; i <= text_.line_count() && text_row_ <= vpc::kRows; ++i) {
      mod_.at_hidden(text_row_, text_col_);
      mod_.put(text_.line(i).substr(0, room));
      ++text_row_;
    }
  }

  // The answer key: a-z count as A-Z; anything that is not one of the offered
  // letters beeps and is ignored, and keys typed ahead stay for the next read.
  char read_answer(const std::string& choices) {
    for (;;) {
      unsigned char k = static_cast<unsigned char>(m_.wait_key());
      b_.key_code = k;
      if (k >= 'a' && k <= 'z') {
        k = static_cast<unsigned char>(k - 32);
        b_.key_code = k;
      }
      if (k == 0) {
        // An extended key is one key: one beep, and its scan byte is taken
        // with it, so F7 to F10 (scan codes 65 to 68) never answer A to D.
        m_.wait_key();
        m_.beep();
        continue;
      }
      if (choices.find(static_cast<char>(k)) == std::string::npos) {
        m_.beep();
        continue;
      }
      return static_cast<char>(k);
    }
  }

  void ask(char correct) {
    const std::string choices = b_.frame_arg1;
    const std::string prompt = build_prompt(choices);
    mod_.fg(15);
    mod_.at(25, layout_width_ - static_cast<int>(prompt.size()) - 2);
    mod_.put(prompt);
    m_.discard_keys();
    const std::string response(1, read_answer(choices));
    mod_.put(response);
    mod_.at(25, 1);
    mod_.put(std::string(static_cast<size_t>(layout_width_ - 1), ' '));

    mod_.at(23, text_col_ + 1);
    mod_.fg(question_colour_);
    mod_.put("Your response was " + response + ".");
    mod_.at(24, text_col_ + 1);
    if (response[0] == correct) {
      mod_.put("That's correct!");
    } else {
      mod_.put("The correct response is " + std::string(1, correct) + ".");
    }
  }

  // Space goes on, Q (either case) leaves the run at once; every other key is
  // ignored without a sound. The keyboard is emptied before every read, which
  // also drops the scan byte of an extended key: it can never pass for Q
  // (PgDn is 0 and 81) or Space (Alt+D is 0 and 32).
  void pause_between_questions() {
    const std::string& t = b_.status(mod_.whole(b_.default_pause, "default_pause"));
    const int col = layout_width_ - static_cast<int>(t.size());
    mod_.fg(15);
    mod_.at(25, col);
    mod_.put(t);
    for (;;) {
      m_.discard_keys();
      const char k = m_.wait_key();
      if (k == 'Q' || k == 'q') {
        b_.set_flag(b_.quit_flag, true);
        break;
      }
      if (k == ' ') break;
    }
    mod_.at(25, col);
    mod_.put(std::string(t.size(), ' '));
    if (is_true(b_.quit_flag)) mod_.return_now();
  }

  Module mod_;
  vpc::Machine& m_;
  SharedBlock& b_;
  LineBuffer text_;
  bool wide_ = true;
  int layout_width_ = 80;
  int question_colour_ = 6;
  int16_t window_colour_ = 0;
  long record_no_ = 0;
  int16_t text_row_ = 1;
  int16_t text_col_ = 1;
};

}  // namespace

void run_choiceq(vpc::Machine& machine) { ChoiceQuestion(machine).run(); }

namespace {

constexpr LoadedFile kFiles[] = {kClearWindowRoutine};

}  // namespace

const ModuleProfile choiceq_profile = {
    .name = "choiceq", .run = run_choiceq, .reads_lesson_file = true, .draws = true,
    .files = kFiles, .screen = keeps_screen, .check = check_choiceq};

}  // namespace lesson
