// The program table of the nine lesson programs.
#include "app/programs.h"

#include "modules/registry.h"

namespace lesson {

vpc::ProgramTable lesson_programs() { return module_programs(); }

}  // namespace lesson
