// yesnoq: one of the lesson's frame programs.
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_yesnoq(vpc::Machine& machine);

extern const ModuleProfile yesnoq_profile;
// The content of a yesnoq frame against its screen, for `lesson check`.
void check_yesnoq(FrameCheck& check);

}  // namespace lesson
