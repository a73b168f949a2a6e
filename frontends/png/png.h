// PNG files of the rendered screen, through libpng: an 8-bit palette image of
// the frame's colours (sixteen at most), compressed. Kept apart from the
// renderer so that a build without libpng (the browser player) has the whole
// renderer and no PNG writer.
#pragma once

#include <filesystem>
#include <string>

#include "frontends/render.h"

namespace vpc {

// Writes the frame as a PNG, each dot row y_scale times (640 x 400 by
// default), so that the file looks right on a square-pixel display. A file
// that cannot be written is std::runtime_error naming it (the platform's safe
// writer: a crash leaves the old file or the new one).
void write_png(const Frame& frame, const std::filesystem::path& file, int y_scale = 2);
// The bytes of that file.
std::string encode_png(const Frame& frame, int y_scale = 2);

}  // namespace vpc
