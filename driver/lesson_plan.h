// A lesson as the driver plays it: its folder, its script, the frame index of
// its built record file and its logo, loaded and checked once before the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/module_files.h"
#include "common/module_profile.h"
#include "driver/frame_index.h"
#include "driver/lesson_script.h"
#include "platform/block.h"
#include "platform/host_file.h"

namespace lesson {

inline constexpr const char* kScriptFile = "lesson.toml";
inline constexpr const char* kIndexFile = "un3a.idx";

// Checks an image block of the four-colour screen (word width in bits, word
// height, packed rows) against its buffer size and its own header; a fault is
// a LessonError naming what. An empty block is a fault too.
ImageSize check_image_block(std::span<const uint8_t> block, size_t max_size, const std::string& what);

struct LessonPlan {
  std::filesystem::path folder;
  LessonScript script;
  FrameIndex index;
  vpc::Bytes logo;
};

// The files of a lesson folder an author writes (the script, the sources,
// the logo) and, with built, also those `lesson build` makes and the modules
// load: the files no output of a run may replace.
std::vector<vpc::NamedFile> lesson_files(const std::filesystem::path& folder, const LessonScript& script, bool built);

// Loads folder/lesson.toml, the frame index and the logo, and checks that the
// record file is there and that every label of the script is a frame of it.
LessonPlan load_lesson(const std::filesystem::path& folder);

}  // namespace lesson
