// The answers of the question frames, read from the keys they take. Each watch
// is a small copy of its frame's key rules: the frame itself knows nothing of it.
#include "driver/answer_watch.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/shared_block.h"

namespace lesson {
namespace {

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Lines of text joined by one space, runs of blanks as one, blank lines
// dropped: the question as one line for a report.
void join_line(std::string& text, const std::string& line) {
  for (char c : trimmed(line)) {
    if (c == ' ' && !text.empty() && text.back() == ' ') continue;
    text += c;
  }
  if (!text.empty() && text.back() != ' ') text += ' ';
}

std::string joined(std::string text) { return trimmed(text); }

// A row of what the screen shows (1-based), from the text page that output
// goes to or from the graphics screen's cells.
std::string screen_row(const vpc::Screen& s, int row) {
  if (s.mode() == vpc::Mode::text) return s.row_text(s.active_page(), row);
  std::string line;
  for (uint8_t c : s.graphics_cells()[static_cast<size_t>(row - 1)]) line += c ? static_cast<char>(c) : ' ';
  return line;
}

struct Watch {
  vpc::Machine* m = nullptr;
  Answer base;
  AnswerHandler handler;
  bool skip_scan = false;  // the scan byte of a refused extended key follows
  int number = 1;

  void emit(const std::string& question, char given, const std::string& expected) {
    Answer a = base;
    a.number = number;
    a.question = question;
    a.given = std::string(1, given);
    a.expected = expected;
    handler(a);
  }
  // Keys of the deferred pause come through poll_key; this only guards a
  // pause that a future frame might read with wait_key.
  bool in_start_pause() const { return SharedBlock(m->block).pause_code != 0; }
};

// choiceq: one of the offered letters answers (a-z folded); between questions
// only Space goes on (Q leaves, and the frame then ends). The offered letters
// are read from the block at each key, because the narrow layout shortens
// them from question to question.
struct ChoiceWatch : Watch {
  bool between = false;

  void key(char c) {
    if (in_start_pause()) return;
    if (between) {
      // The frame empties the keyboard before each read here, scan bytes
      // included, so an extended key never reaches this watch whole.
      if (c == ' ') between = false;
      return;
    }
    if (skip_scan) {
      skip_scan = false;
      return;
    }
    unsigned char k = static_cast<unsigned char>(c);
    if (k == 0) {
      skip_scan = true;
      return;
    }
    if (k >= 'a' && k <= 'z') k = static_cast<unsigned char>(k - 32);
    SharedBlock b(m->block);
    const std::string choices = b.frame_arg1;
    if (choices.find(static_cast<char>(k)) == std::string::npos) return;
    const size_t n = static_cast<size_t>(number);
    const std::string expected = n <= b.frame_arg2.size() ? std::string(1, b.frame_arg2[n - 1]) : "";
    emit(question(b), static_cast<char>(k), expected);
    between = n < b.frame_arg2.size();
    ++number;
  }

  // The question's window: from frame_arg3, frame_arg4 to the last column the
  // layout writes, down to row 24 (row 25 holds the prompt).
  std::string question(SharedBlock& b) const {
    const vpc::Screen& s = m->screen;
    const int width = b.layout == "1" ? 80 : 40;
    const int top = static_cast<int>(numeric_value(b.frame_arg3));
    const int left = static_cast<int>(numeric_value(b.frame_arg4));
    std::string text;
    if (left < 1 || left >= width) return text;
    for (int row = std::max(top, 1); row <= vpc::kRows - 1; ++row) {
      const std::string line = screen_row(s, row);
      if (static_cast<size_t>(left - 1) < line.size())
        join_line(text, line.substr(static_cast<size_t>(left - 1), static_cast<size_t>(width - left)));
    }
    return joined(text);
  }
};

// yesnoq: six fields, each answered with Y, N, y or n; the exercise expects Y
// in every field (it shows that after the sixth answer).
struct YesNoWatch : Watch {
  static constexpr std::array<int, 6> kRows = {13, 14, 16, 17, 18, 19};

  void key(char c) {
    if (in_start_pause() || number > static_cast<int>(kRows.size())) return;
    if (skip_scan) {
      skip_scan = false;
      return;
    }
    if (c == '\0') {
      skip_scan = true;
      return;
    }
    if (c != 'Y' && c != 'N' && c != 'y' && c != 'n') return;
    emit(question(kRows[static_cast<size_t>(number - 1)]), static_cast<char>(c & 223), "Y");
    ++number;
  }

  // The statement on the field's row, right of the field (column 5).
  std::string question(int row) const {
    std::string text;
    join_line(text, screen_row(m->screen, row).substr(5));
    return joined(text);
  }
};

}  // namespace

bool has_answers(const std::string& module) { return module == "choiceq" || module == "yesnoq"; }

void watch_answers(vpc::Machine& machine, long frame, const std::string& label, const std::string& module,
                   AnswerHandler handler) {
  if (!handler || !has_answers(module)) {
    stop_watching(machine);
    return;
  }
  Answer base;
  base.frame = frame;
  base.label = label;
  base.module = module;
  auto fill = [&](Watch& w) {
    w.m = &machine;
    w.base = base;
    w.handler = std::move(handler);
  };
  if (module == "choiceq") {
    auto w = std::make_shared<ChoiceWatch>();
    fill(*w);
    machine.keyboard.set_wait_observer([w](char c) { w->key(c); });
  } else {
    auto w = std::make_shared<YesNoWatch>();
    fill(*w);
    machine.keyboard.set_wait_observer([w](char c) { w->key(c); });
  }
}

void stop_watching(vpc::Machine& machine) { machine.keyboard.set_wait_observer(nullptr); }

}  // namespace lesson
