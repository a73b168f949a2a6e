// persona and persona2: copy the learner's data into the substitution slots.
#pragma once

#include "platform/machine.h"

namespace lesson {

void run_persona(vpc::Machine& machine);
void run_persona2(vpc::Machine& machine);

}  // namespace lesson
