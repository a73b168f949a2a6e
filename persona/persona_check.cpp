// The personalisation frames in `lesson check`: nothing of theirs to show,
// but the slots they fill are filled for every frame after them.
#include "common/frame_check.h"
#include "common/protocol.h"
#include "persona/persona.h"

namespace lesson {
namespace {

void fill(FrameCheck& c, bool all_six) {
  for (const LearnerField& f : kLearnerFields)
    if (all_six || f.persona2)
      for (int k = 0; k < f.slots; ++k) c.filled.insert(f.slot + k);
}

}  // namespace

void check_persona(FrameCheck& c) { fill(c, true); }
void check_persona2(FrameCheck& c) { fill(c, false); }

}  // namespace lesson
