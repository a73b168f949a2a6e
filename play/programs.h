// The program table: the nine lesson programs by name (and the bundled lesson
// driver, which the runner adds).
#pragma once

#include "platform/host.h"

namespace lesson {

// The nine programs of the lesson system.
vpc::ProgramTable lesson_programs();

}  // namespace lesson
