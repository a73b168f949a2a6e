// The driver's sign-in screen, drawn with the machine's own console operations.
#include "driver/sign_in.h"

#include <algorithm>

#include "platform/keyboard.h"

namespace lesson {
namespace {

constexpr int kPromptCol = 5;
constexpr int kFieldCol = 43;  // prompts take at most 36 columns, then a gap
constexpr int kFirstRow = 7;
constexpr int kHelpRow = 23;

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

struct Key {
  unsigned char ch = 0;    // the character, or 0 for an extended key
  unsigned char scan = 0;  // the extended key's scan code
  bool back() const { return ch == 27 || (ch == 0 && scan == vpc::scan::Up); }
};

Key next_key(vpc::Machine& m) {
  const auto c = static_cast<unsigned char>(m.wait_key());
  if (c == 0) return {0, static_cast<unsigned char>(m.wait_key())};
  return {c, 0};
}

// The answer, or nullopt when the learner goes back to the question before.
// A choice question keeps the same rule as a text one: the letter shows in
// its field and Enter takes it.
std::optional<std::string> ask(vpc::Machine& m, int row, int width, const std::string& choices, std::string text,
                               bool can_go_back) {
  auto& s = m.screen;
  for (;;) {
    s.set_colours(14, 1);
    s.move_cursor(row, kFieldCol, 0);
    s.put_text(text + std::string(static_cast<size_t>(width) - text.size(), '_'));
    s.move_cursor(row, kFieldCol + std::min(static_cast<int>(text.size()), width - 1), 1, 6, 7);
    const Key k = next_key(m);
    unsigned char c = k.ch;
    if (k.back()) {
      if (can_go_back) return std::nullopt;
      m.beep();
    } else if (c == 13) {
      if (!trimmed(text).empty()) return trimmed(text);
      m.beep();
    } else if (c == 8) {
      if (text.empty()) {
        m.beep();
      } else {
        text.pop_back();
      }
    } else if (!choices.empty()) {
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
      if (c != 0 && choices.find(static_cast<char>(c)) != std::string::npos) {
        text = std::string(1, static_cast<char>(c));
      } else {
        m.beep();
      }
    } else if (c >= 32 && c != 127 && c != 255) {
      if (static_cast<int>(text.size()) < width) {
        text += static_cast<char>(c);
      } else {
        m.beep();
      }
    }
  }
}

// "M or F, then Enter" beside a choice field.
std::string choice_hint(const std::string& choices) {
  std::string hint;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i) hint += i + 1 == choices.size() ? " or " : ", ";
    hint += choices[i];
  }
  return hint + ", then Enter";
}

}  // namespace

void show_sign_in_help(vpc::Machine& m, const std::string& text) {
  auto& s = m.screen;
  s.set_colours(7, 1);
  s.move_cursor(kHelpRow, 1, 0);
  s.put_text(std::string(79, ' '));
  s.move_cursor(kHelpRow, kPromptCol, 0);
  s.put_text(text.substr(0, 80 - kPromptCol));
}

std::map<std::string, std::string> run_sign_in(vpc::Machine& m, const std::string& title,
                                               const std::vector<LearnerQuestion>& questions,
                                               const AfterAnswer& after_answer, const std::string& notice) {
  auto& s = m.screen;
  s.set_text_mode(80);
  s.set_pages(0, 0);
  s.set_colours(15, 1, 1);
  s.clear_screen();
  const std::string shown = title.substr(0, 76);
  s.move_cursor(2, 41 - static_cast<int>(shown.size() + 1) / 2, 0);
  s.set_colours(14, 1);
  s.put_text(shown);
  s.set_colours(7, 1);
  s.move_cursor(4, kPromptCol, 0);
  s.put_text("Before we begin, please tell us a little about yourself.");
  if (!notice.empty()) {
    s.set_colours(14, 1);
    s.move_cursor(21, kPromptCol, 0);
    s.put_text(notice.substr(0, 80 - kPromptCol));
  }
  const std::string help = "Type your answer and press Enter. Backspace corrects; Up or Esc goes back.";
  show_sign_in_help(m, help);

  std::map<std::string, std::string> answers;
  // The script allows at most seven questions: rows 7 to 19.
  const size_t count = std::min<size_t>(questions.size(), 7);
  for (size_t i = 0; i < count;) {
    const LearnerQuestion& q = questions[i];
    const int row = kFirstRow + 2 * static_cast<int>(i);
    const bool choice = !q.choices.empty();
    const int width = choice ? 1 : std::min(q.max_length, 80 - kFieldCol);
    s.set_colours(11, 1);
    s.move_cursor(row, kPromptCol, 0);
    s.put_text(q.prompt.substr(0, kFieldCol - kPromptCol - 2));
    if (choice) {
      s.set_colours(7, 1);
      s.move_cursor(row, kFieldCol + 3, 0);
      s.put_text(choice_hint(q.choices).substr(0, 80 - kFieldCol - 3));
    }
    auto given = answers.find(q.field);
    const std::optional<std::string> answer =
        ask(m, row, width, q.choices, given == answers.end() ? "" : given->second, i > 0);
    s.set_colours(15, 1);
    s.move_cursor(row, kFieldCol, 0);
    if (!answer) {
      // Back: this field shows what it held (or nothing) and the question before is asked again.
      s.put_text(given == answers.end() ? std::string(static_cast<size_t>(width), ' ')
                                        : given->second + std::string(width - given->second.size(), ' '));
      --i;
      continue;
    }
    s.put_text(*answer + std::string(static_cast<size_t>(width) - answer->size(), ' '));
    answers[q.field] = *answer;
    if (after_answer && after_answer(answers, q.field)) break;
    show_sign_in_help(m, help);
    ++i;
  }
  s.move_cursor(kHelpRow, 1, 0);
  s.set_colours(7, 1);
  s.put_text(std::string(79, ' '));
  return answers;
}

}  // namespace lesson
