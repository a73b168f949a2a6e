// persona and persona2: copy the learner's data into the substitution slots.
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_persona(vpc::Machine& machine);
void run_persona2(vpc::Machine& machine);

extern const ModuleProfile persona_profile;
extern const ModuleProfile persona2_profile;
// The content of a persona frame against its screen, for `lesson check`.
void check_persona(FrameCheck& check);
// The content of a persona2 frame against its screen, for `lesson check`.
void check_persona2(FrameCheck& check);

}  // namespace lesson
