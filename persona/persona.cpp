// No screen of their own: the pending pause, the copies, no pause request.
#include "persona/persona.h"

#include "common/module.h"

namespace lesson {
namespace {

void copy_slots(vpc::Machine& machine, bool all_six) {
  Module mod(machine);
  mod.run_pending_pause();
  mod.quit_check();
  SharedBlock& b = mod.block;
  b.slot(2) = b.learner_a;
  b.slot(3) = b.learner_b;
  b.slot(4) = b.learner_c;
  b.slot(5) = b.learner_d;
  if (all_six) {
    b.slot(6) = b.learner_e;
    b.slot(7) = b.learner_f;
    // Exactly one upper-case M; every other text, "m" included, is her/her.
    const bool male = b.learner_sex == "M";
    b.slot(8) = male ? "his" : "her";
    b.slot(9) = male ? "him" : "her";
  }
  b.pause_code = 0;
  mod.return_now();
}

}  // namespace

void run_persona(vpc::Machine& machine) { copy_slots(machine, true); }
void run_persona2(vpc::Machine& machine) { copy_slots(machine, false); }

}  // namespace lesson
