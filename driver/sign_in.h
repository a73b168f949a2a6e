// The driver's sign-in screen: asks the learner, on the 80-column text
// screen, for the learner texts that the lesson's frames put into their text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "driver/lesson_script.h"
#include "platform/machine.h"

namespace lesson {

// Asks every question in turn and returns the answers by field (code page
// 437, blanks trimmed). A text answer must not be empty; a choice answer is one
// of its letters, in upper case. Leaves the screen showing the answers.
std::map<std::string, std::string> run_sign_in(vpc::Machine& m, const std::string& title,
                                               const std::vector<LearnerQuestion>& questions);

}  // namespace lesson
