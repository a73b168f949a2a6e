// tabledemo: the worked-example table of objective, benefits and features
// joined by arrows, with the frame's text below it.
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_tabledemo(vpc::Machine& machine);

extern const ModuleProfile tabledemo_profile;
// The content of a tabledemo frame against its screen, for `lesson check`.
void check_tabledemo(FrameCheck& check);

}  // namespace lesson
