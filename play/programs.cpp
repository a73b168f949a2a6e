// The program table of the nine lesson programs.
#include "play/programs.h"

#include "choiceq/choiceq.h"
#include "gframe/gframe.h"
#include "persona/persona.h"
#include "sheetedit/sheetedit.h"
#include "splitframe/splitframe.h"
#include "tabledemo/tabledemo.h"
#include "wframe/wframe.h"
#include "yesnoq/yesnoq.h"

namespace lesson {

// Pairs each name a program switch can ask for with the function that runs it. The table is
// returned by value, so a caller can add further programs, such as the driver, without affecting
// other callers.
vpc::ProgramTable lesson_programs() {
  vpc::ProgramTable t;
  t.add("sheetedit", run_sheetedit);
  t.add("tabledemo", run_tabledemo);
  t.add("gframe", run_gframe);
  t.add("choiceq", run_choiceq);
  t.add("splitframe", run_splitframe);
  t.add("wframe", run_wframe);
  t.add("yesnoq", run_yesnoq);
  t.add("persona", run_persona);
  t.add("persona2", run_persona2);
  return t;
}

}  // namespace lesson
