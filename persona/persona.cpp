// No screen of their own: the pending pause, the copies, no pause request.
#include "persona/persona.h"

#include "common/module.h"
#include "common/protocol.h"

namespace lesson {
namespace {

// Shared body of both programs; all_six false leaves out the fields not marked for persona2.
void copy_slots(vpc::Machine& machine, bool all_six) {
  Module mod(machine);
  // The pause must come before the quit check, since a key pressed there can ask to quit, and a
  // quit has to leave before any slot is written.
  mod.run_pending_pause();
  mod.quit_check();
  SharedBlock& b = mod.block;
  for (const LearnerField& f : kLearnerFields) {
    if (!all_six && !f.persona2) continue;
    const auto texts = slot_texts(f, learner_text(b, f));
    // A field may fill several slots in a row, counted up from f.slot.
    for (int i = 0; i < f.slots; ++i) b.slot(f.slot + i) = texts[static_cast<size_t>(i)];
  }
  // Cleared so that the block goes back without a pause request.
  b.pause_code = 0;
  mod.return_now();
}

}  // namespace

void run_persona(vpc::Machine& machine) { copy_slots(machine, true); }
void run_persona2(vpc::Machine& machine) { copy_slots(machine, false); }

const ModuleProfile persona_profile = {
    .name = "persona", .run = run_persona, .reads_lesson_file = false, .draws = false,
    .files = {}, .screen = keeps_screen, .check = check_persona};
const ModuleProfile persona2_profile = {
    .name = "persona2", .run = run_persona2, .reads_lesson_file = false, .draws = false,
    .files = {}, .screen = keeps_screen, .check = check_persona2};

}  // namespace lesson
