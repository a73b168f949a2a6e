// The driver's sign-in screen, drawn with the machine's own console operations.
#include "driver/sign_in.h"

#include <algorithm>

namespace lesson {
namespace {

constexpr int kPromptCol = 5;
constexpr int kFieldCol = 43;  // prompts take at most 36 columns, then a gap
constexpr int kFirstRow = 7;

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// One key as a character; an extended key (0 and its scan code) is taken
// whole and returned as 0.
unsigned char next_key(vpc::Machine& m) {
  const auto c = static_cast<unsigned char>(m.wait_key());
  if (c == 0) {
    m.wait_key();
    return 0;
  }
  return c;
}

std::string ask_text(vpc::Machine& m, int row, int width) {
  auto& s = m.screen;
  std::string text;
  for (;;) {
    s.set_colours(14, 1);
    s.move_cursor(row, kFieldCol, 0);
    s.put_text(text + std::string(static_cast<size_t>(width) - text.size(), '_'));
    s.move_cursor(row, kFieldCol + std::min(static_cast<int>(text.size()), width - 1), 1, 6, 7);
    const unsigned char c = next_key(m);
    if (c == 13) {
      if (!trimmed(text).empty()) return trimmed(text);
      m.beep();
    } else if (c == 8) {
      if (text.empty()) {
        m.beep();
      } else {
        text.pop_back();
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

std::string ask_choice(vpc::Machine& m, int row, const std::string& choices) {
  auto& s = m.screen;
  s.set_colours(14, 1);
  s.move_cursor(row, kFieldCol, 1, 6, 7);
  s.put_text("_");
  s.move_cursor(row, kFieldCol);
  for (;;) {
    unsigned char c = next_key(m);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    if (c != 0 && choices.find(static_cast<char>(c)) != std::string::npos) return std::string(1, static_cast<char>(c));
    m.beep();
  }
}

}  // namespace

std::map<std::string, std::string> run_sign_in(vpc::Machine& m, const std::string& title,
                                               const std::vector<LearnerQuestion>& questions) {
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
  s.move_cursor(23, kPromptCol, 0);
  s.put_text("Type your answer and press Enter. Backspace corrects a mistake.");

  std::map<std::string, std::string> answers;
  int row = kFirstRow;
  for (const auto& q : questions) {
    if (row > 21) break;  // the script allows at most seven questions
    s.set_colours(11, 1);
    s.move_cursor(row, kPromptCol, 0);
    s.put_text(q.prompt.substr(0, kFieldCol - kPromptCol - 2));
    const int width = std::min(q.max_length, 80 - kFieldCol);
    std::string answer = q.choices.empty() ? ask_text(m, row, width) : ask_choice(m, row, q.choices);
    s.set_colours(15, 1);
    s.move_cursor(row, kFieldCol, 0);
    s.put_text(answer + std::string(static_cast<size_t>(q.choices.empty() ? width : 1) - answer.size(), ' '));
    answers[q.field] = answer;
    row += 2;
  }
  s.move_cursor(23, 1, 0);
  s.set_colours(7, 1);
  s.put_text(std::string(79, ' '));
  return answers;
}

}  // namespace lesson
