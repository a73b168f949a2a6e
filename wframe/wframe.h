// wframe: one of the lesson's frame programs.
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_wframe(vpc::Machine& machine);

extern const ModuleProfile wframe_profile;
// The content of a wframe frame against its screen, for `lesson check`.
void check_wframe(FrameCheck& check);

}  // namespace lesson
