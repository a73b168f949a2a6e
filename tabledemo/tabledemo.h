// tabledemo: the worked-example table of objective, benefits and features
// joined by arrows, with the frame's text below it.
#pragma once

#include "platform/machine.h"

namespace lesson {

void run_tabledemo(vpc::Machine& machine);

}  // namespace lesson
