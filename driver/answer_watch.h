// The learner's answers to the question frames (choiceq, yesnoq), read by the
// driver from the keys those frames take, so that a host (an LMS package, a
// report) can record them while the frames stay as they are.
#pragma once

#include <functional>
#include <string>

#include "platform/machine.h"

namespace lesson {

struct Answer {
  long frame = 0;         // index of the script frame
  std::string label;      // the frame's label in the lesson source
  std::string module;     // "choiceq" or "yesnoq"
  int number = 0;         // the question within the frame, from 1
  std::string question;   // the question as the screen shows it, lines joined by one space
  std::string given;      // the learner's answer: the letter (choiceq), "Y" or "N" (yesnoq)
  std::string expected;   // the answer the frame expects, "" where it has none
};
// Texts are code page 437, as everywhere inside.

using AnswerHandler = std::function<void(const Answer&)>;

// True for the modules whose answers watch_answers reads.
bool has_answers(const std::string& module);

// Watches the keys that the frame about to start takes through wait_key and
// calls handler for every answer it accepts, with the screen and the block as
// they are at that key. The watch mirrors the frame's own key rules (the
// offered letters, a-z folded, an extended key refused whole, Space or Q
// between questions). It stays on the keyboard until stop_watching.
void watch_answers(vpc::Machine& machine, long frame, const std::string& label, const std::string& module,
                   AnswerHandler handler);
void stop_watching(vpc::Machine& machine);

}  // namespace lesson
