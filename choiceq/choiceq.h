// choiceq: one of the lesson's frame programs.
#pragma once

#include "platform/machine.h"

namespace lesson {

void run_choiceq(vpc::Machine& machine);

}  // namespace lesson
