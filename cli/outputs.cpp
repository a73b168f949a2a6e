// The dump and the PNG of the last screen.
#include "cli/outputs.h"

#include "cli/exit_status.h"
#include "frontends/png/png.h"
#include "frontends/render.h"
#include "platform/dump.h"
#include "platform/host_file.h"

namespace lesson {

void write_screen_outputs(const vpc::Screen& screen, const std::string& dump_file, const std::string& png_file) {
  as_input([&] {
    if (!dump_file.empty()) vpc::write_whole_file(dump_file, vpc::dump_screen(screen));
    if (!png_file.empty()) vpc::write_png(vpc::render_screen(screen), png_file);
  });
}

}  // namespace lesson
