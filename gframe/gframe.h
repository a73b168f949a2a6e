// gframe: one of the lesson's frame programs.
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_gframe(vpc::Machine& machine);

extern const ModuleProfile gframe_profile;
// The content of a gframe frame against its screen, for `lesson check`.
void check_gframe(FrameCheck& check);

}  // namespace lesson
