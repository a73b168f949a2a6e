// `lesson export --web OUT [--lesson DIR] [--single-file] [--player DIR]`: the lesson as a
// web page. A folder that plays from any static web server (index.html, the
// player's script and wasm, the lesson's built files under lesson/), or with
// --single-file one HTML file with everything inside that plays from disk.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lesson {

// The built web player (lesson-pc.js, lesson-pc.wasm, player.js, player.css,
// index.html): beside the build tree of the executable (bin/../web/player)
// or installed (bin/../share/lesson-pc/web). Empty when none is found;
// --player DIR names another (build-web/player of the "web" preset).
std::filesystem::path find_web_player(const std::filesystem::path& executable);
bool is_web_player(const std::filesystem::path& folder);

// The files of a lesson folder that the player needs, by name: the script,
// the record file and its index, the help file, the images and the routine.
std::vector<std::string> web_lesson_files(const std::filesystem::path& lesson_dir);

struct WebExportResult {
  std::filesystem::path page;  // index.html, or the single file
  size_t bytes = 0;            // everything written
};

// Writes the export. OUT is a folder (new, empty or an earlier export) or,
// with single_file, the HTML file (new or an earlier export). Throws
// std::runtime_error naming what is wrong; nothing else is overwritten.
WebExportResult export_web(const std::filesystem::path& player, const std::filesystem::path& lesson_dir,
                           const std::filesystem::path& out, bool single_file);

// `lesson export` on its parsed options: lesson_dir empty is the demo
// lesson, player empty the one beside the executable. Returns the exit
// status: 0 written, 1 the export failed, 2 no player or no lesson.
int run_export_command(const std::filesystem::path& out, const std::filesystem::path& lesson_dir, bool single_file,
                       const std::filesystem::path& player, const std::filesystem::path& executable);
// The same on the arguments after "export" (--web OUT, --lesson DIR,
// --single-file, --player DIR), for a caller that reads no options itself.
int run_export_command(const std::vector<std::string>& args, const std::filesystem::path& executable);

}  // namespace lesson
