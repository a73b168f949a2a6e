// choiceq: the lesson's multiple-choice questions, with feedback after each
// answer (wide layout on 80 columns, narrow layout in columns 1 to 40).
#pragma once

#include "platform/machine.h"

namespace lesson {

void run_choiceq(vpc::Machine& machine);

}  // namespace lesson
