// The driver's sign-in screen: asks the learner, on the 80-column text
// screen, for the learner texts that the lesson's frames put into their text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/lesson_script.h"
#include "platform/machine.h"

namespace lesson {

// Called after each answer with the answers so far and the field just
// answered; true ends the sign-in there.
using AfterAnswer = std::function<bool(const std::map<std::string, std::string>& answers, const std::string& field)>;

// Asks every question in turn and returns the answers by field (code page
// 437, blanks trimmed). One rule for every question, stated on the help line:
// type the answer and press Enter. A text answer must not be empty; a choice
// answer is one of its letters (shown in upper case, with the letters beside
// the field). Up or Esc goes back to the question before, with its answer
// ready to change. Leaves the screen showing the answers.
// A notice, when given, stands on row 21 from the start.
std::map<std::string, std::string> run_sign_in(vpc::Machine& m, const std::string& title,
                                               const std::vector<LearnerQuestion>& questions,
                                               const AfterAnswer& after_answer = {}, const std::string& notice = {});

// Puts text on the sign-in screen's help line (row 23), in place of what it said.
void show_sign_in_help(vpc::Machine& m, const std::string& text);

}  // namespace lesson
