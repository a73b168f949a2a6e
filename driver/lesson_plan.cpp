// A lesson folder loaded and checked for play: script, index, record file, images.
#include "driver/lesson_plan.h"

#include "driver/lesson_error.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace lesson {

// Gathers a lesson folder into one plan, or throws a LessonError that says what is wrong. The
// script is read first because it names the logo, then the index, and only then are the script's
// labels resolved against that index. An image block is checked by its header before the plan is
// returned. The list of a lesson's files is built from the script alone and does not look at the
// disk.
ImageSize check_image_block(std::span<const uint8_t> block, size_t max_size, const std::string& what) {
  if (block.size() > max_size)
    throw LessonError(what + ": " + std::to_string(block.size()) + " bytes, at most " + std::to_string(max_size));
  if (block.size() < 4) throw LessonError(what + ": an image block needs its 4-byte header");
  // Both sizes are stored low byte first, and the width counts bits, two to a pixel: 08 00 02 00
  // gives 8 bits by 2 rows, so 4 x 2 pixels.
  const int bits = block[0] | (block[1] << 8);
  const int height = block[2] | (block[3] << 8);
  if (bits == 0 || height == 0 || bits % 2 != 0)
    throw LessonError(what + ": header gives " + std::to_string(bits) + " bits by " + std::to_string(height) +
                      " rows, not an image of whole pixels");
  // Each row is rounded up to whole bytes: 16 bits by 16 rows need 4 + 2 * 16 = 36. A block longer
  // than this passes, a shorter one does not.
  const size_t need = 4 + static_cast<size_t>((bits + 7) / 8) * static_cast<size_t>(height);
  if (need > block.size())
    throw LessonError(what + ": header needs " + std::to_string(need) + " bytes, the block has " +
                      std::to_string(block.size()));
  return ImageSize{bits / 2, height};
}

std::vector<vpc::NamedFile> lesson_files(const fs::path& folder, const LessonScript& s, bool built) {
  std::vector<vpc::NamedFile> in{{folder / kScriptFile, "the lesson script"}, {folder / s.source, "the lesson source"}};
  if (!s.help_source.empty()) in.push_back({folder / s.help_source, "the help source"});
  if (!s.logo.empty()) in.push_back({folder / s.logo, "the logo"});
  if (built) {
    in.push_back({folder / kRecordFile, "the lesson's record file"});
    in.push_back({folder / kIndexFile, "the lesson's frame index"});
    in.push_back({folder / kHelpFile, "the help page's record file"});
    in.push_back({folder / kMarkerFile, "the marker image"});
    in.push_back({folder / kRoutineFile, "the clear-window routine"});
  }
  return in;
}

LessonPlan load_lesson(const fs::path& folder) {
  LessonPlan plan;
  plan.folder = folder;
  const fs::path script = folder / kScriptFile;
  if (!fs::exists(script)) throw LessonError(where(script.string(), 0, "no lesson script here"));
  plan.script = load_lesson_script(script.string());
  plan.index = FrameIndex::load(folder / kIndexFile);
  if (!fs::exists(folder / kRecordFile))
    throw LessonError(
        where((folder / kRecordFile).string(), 0, "missing (build the lesson source with `lesson build`)"));
  resolve_labels(plan.script, plan.index);
  if (!plan.script.logo.empty()) {
    const fs::path logo = folder / plan.script.logo;
    try {
      plan.logo = vpc::read_host_file(logo, plan.script.logo, 1u << 16);
    } catch (const std::exception& e) {
      // The error carries the script's name, since that is where the logo is chosen.
      throw LessonError(where(plan.script.file_name, 0, std::string("logo: ") + e.what()));
    }
    // This stands outside the try so that its LessonError, which already names the logo file, is
    // not wrapped a second time.
    check_image_block(plan.logo, kLogoImageSize, where(logo.string(), 0, "logo image"));
  }
  return plan;
}

}  // namespace lesson
