// sheetedit: the worksheet frame (table with a worked example, two entry areas
// with a line editor, a help page on writing behind F2).
#pragma once

#include "platform/machine.h"

namespace lesson {

void run_sheetedit(vpc::Machine& machine);

}  // namespace lesson
