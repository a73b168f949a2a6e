// choiceq: the lesson's multiple-choice questions, with feedback after each
// answer (wide layout on 80 columns, narrow layout in columns 1 to 40).
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_choiceq(vpc::Machine& machine);

extern const ModuleProfile choiceq_profile;
// The content of a choiceq frame against its screen, for `lesson check`.
void check_choiceq(FrameCheck& check);

}  // namespace lesson
