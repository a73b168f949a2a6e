// sheetedit: the worksheet frame (table with a worked example, two entry areas
// with a line editor, a help page on writing behind F2).
#pragma once

#include "common/module_profile.h"
#include "platform/machine.h"

namespace lesson {

void run_sheetedit(vpc::Machine& machine);

extern const ModuleProfile sheetedit_profile;
// The content of a sheetedit frame against its screen, for `lesson check`.
void check_sheetedit(FrameCheck& check);

}  // namespace lesson
