// The multiple-choice frame against its screen: answer letters against the questions, the prompt on row 25,
// the question texts above row 23.
#include <cmath>

#include "choiceq/choiceq.h"
#include "common/frame_check.h"

namespace lesson {

// Replays on paper what the choiceq run would do with one frame and reports through c.add each
// place where the screen or the answer keys would not work out. The letters, prompt and pause text
// are checked first, from the arguments alone. Only a valid window position lets it go on to read
// the question blocks in order, as the run does.
void check_choiceq(FrameCheck& c) {
  const bool wide = c.frame.layout == "1";
  const int width = wide ? 80 : 40;
  if (wide && c.screen != ScreenKind::text80)
    c.add(0, "layout \"1\" writes 80 columns; the frame before leaves the 40-column graphics screen");
  const std::string& letters = c.frame.args[0];
  const std::string& answers = c.frame.args[1];
  const size_t n = answers.size();
  if (n == 0) {
    c.add(0, "frame_arg2 gives no correct answers, so no question is asked", true);
    return;
  }
  // The run folds a typed a-z to A-Z before comparing, so a lower-case letter here can never be
  // matched. The break gives one report per string.
  for (const std::string* s : {&letters, &answers})
    for (char ch : *s)
      if (ch >= 'a' && ch <= 'z') {
        c.add(0, std::string(s == &letters ? "frame_arg1" : "frame_arg2") + " \"" + *s +
                     "\" has lower-case letters; keys are compared in upper case");
        break;
      }
  const size_t need = wide ? 2 : n + 2;
  if (letters.size() < need)
    c.add(0, "frame_arg1 \"" + letters + "\" offers " + plural(letters.size(), "letter") + "; " +
                 plural(n, "question") + " in this layout need at least " + std::to_string(need));
  for (size_t q = 0; q < n; ++q) {
    // The narrow layout drops the last letter after each question: "ABCDE" offers "ABC" at q = 2.
    // The size test keeps the subtraction from wrapping below zero.
    const std::string offered = wide ? letters : letters.substr(0, letters.size() > q ? letters.size() - q : 0);
    if (offered.find(answers[q]) == std::string::npos)
      c.add(0, "question " + std::to_string(q + 1) + ": the correct answer \"" + std::string(1, answers[q]) +
                   "\" is not among the letters offered (\"" + offered + "\")");
  }
  // The prompt takes 2 characters per letter plus 10 and starts at column width - length - 2,
  // which must be at least 1. On 40 columns 13 letters (36) fit, 14 (38) do not.
  if (2 * letters.size() + 10 > static_cast<size_t>(width - 3))
    c.add(0, "the answer prompt for " + plural(letters.size(), "letter") + " does not fit on row 25");
  if (n >= 2) {
    const int dp = static_cast<int>(std::lround(c.frame.default_pause));
    if (dp < 0 || dp > 9)
      c.add(0,
            "default_pause " + std::to_string(dp) + " also picks the status text between questions: it must be 0 to 9");
    else
      c.status_text(c.frame.default_pause, static_cast<size_t>(width - 1), "default_pause");
  }
  const int row = whole_number(c.frame.args[2]), col = whole_number(c.frame.args[3]);
  // Rows 23 and 24 hold the feedback. Returning here also keeps width - col positive for the width
  // check below.
  if (row < 1 || row > 22 || col < 1 || col >= width) {
    c.add(0, "question position row " + std::to_string(row) + ", column " + std::to_string(col) +
                 " (frame_arg3, frame_arg4) is not on the screen above row 23 left of column " + std::to_string(width));
    return;
  }
  c.window_over_screen(row, col, width, "the question window (from row " + std::to_string(row) + ", column " +
                                            std::to_string(col) + ")");
  long rn = c.first();
  for (size_t q = 0; q < n; ++q) {
    CheckedBlock b = c.read(rn, wide ? LineForm::pair_strict : LineForm::single);
    const std::string name = "question " + std::to_string(q + 1);
    if (b.lines.empty() && !b.marker) c.add(std::min(rn, c.last()), name + " has no text: the frame ends first");
    // From row 5, 18 lines end on row 22 and pass; a 19th would reach the feedback.
    if (row + static_cast<long>(b.lines.size()) - 1 > 22)
      c.add(b.start, name + " has " + plural(b.lines.size(), "line") + " from row " + std::to_string(row) +
                         "; its text must end above row 23");
    c.widths(b, static_cast<size_t>(width - col), name);
    c.markers_shown_as_written(b);
    // The next question starts on the record after this block's end.
    rn = b.end + 1;
  }
  c.unread_after(rn - 1, "frame_arg2 \"" + answers + "\" asks " + plural(n, "question") +
                             " (give a correct answer for each question)");
}

}  // namespace lesson
