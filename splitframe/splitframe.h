// splitframe: one of the lesson's frame programs.
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_splitframe(vpc::Machine& machine);

extern const ModuleProfile splitframe_profile;
// The content of a splitframe frame against its screen, for `lesson check`.
void check_splitframe(FrameCheck& check);

}  // namespace lesson
