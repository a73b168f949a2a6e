// The dump and the PNG of the last screen.
#include "cli/outputs.h"

#include <fstream>

#include "cli/exit_status.h"
#include "frontends/render.h"
#include "platform/dump.h"

namespace lesson {

void write_screen_outputs(const vpc::Screen& screen, const std::string& dump_file, const std::string& png_file) {
  as_input([&] {
    if (!dump_file.empty()) {
      std::ofstream out(dump_file, std::ios::binary | std::ios::trunc);
      out << vpc::dump_screen(screen);
      if (!out) throw UsageError(dump_file + ": cannot be written");
    }
    if (!png_file.empty()) vpc::write_png(vpc::render_screen(screen), png_file);
  });
}

}  // namespace lesson
