// `lesson new DIR`: a small working lesson to start from. It uses every one of
// the nine modules, in an order in which each frame finds the screen it
// needs, with a comment on each frame of the script; it passes `lesson check`
// and plays to its end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lesson {

// Writes the lesson into dir (created; it must not exist or be empty): the
// script, the sources, the images and the clear-window file, then builds it.
// Returns the names of the files written. A LessonError names what stands in
// the way; nothing is overwritten.
std::vector<std::string> write_new_lesson(const std::filesystem::path& dir);

// The image block of a picture given as rows of '.', '1', '2', '3' (pixel
// values): width in bits and height as little-endian words, then the rows,
// four pixels a byte, leftmost in the high bits, each row padded to a byte.
std::string image_block(const std::vector<std::string>& rows);

}  // namespace lesson
