// sheetedit: the worksheet frame inside the module skeleton.
#include "sheetedit/sheetedit.h"

#include "common/module.h"
#include "common/protocol.h"
#include "sheetedit/worksheet.h"

namespace lesson {

void run_sheetedit(vpc::Machine& machine) {
  Module mod(machine);
  mod.bind_record();
  mod.load_clear_window_routine();
  // Runs before the quit check because the learner can press Q at the previous frame's pause; the
  // frame then ends with the old screen still standing.
  mod.run_pending_pause();
  mod.quit_check();

  Worksheet sheet(mod);
  sheet.run_worksheet_frame();

  // The worksheet leaves its own colours set, so white is restored before the closing pause.
  mod.fg(15);
  mod.finish(mod.block.default_pause, kPromptPos80);
}

namespace {

constexpr LoadedFile kFiles[] = {kClearWindowRoutine, {kHelpFile, LoadedFile::Kind::records, 0, "the help text"}};

}  // namespace

const ModuleProfile sheetedit_profile = {
    .name = "sheetedit", .run = run_sheetedit, .reads_lesson_file = true, .draws = true,
    .files = kFiles, .screen = text_screen, .check = check_sheetedit};

}  // namespace lesson
