// tabledemo: one of the lesson's frame programs.
#pragma once

#include "platform/machine.h"

namespace lesson {

void run_tabledemo(vpc::Machine& machine);

}  // namespace lesson
