// Handing a windowed run over to lesson-window, after checking that it can start.
#include "cli/window_start.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace lesson {
namespace {

WindowMaker g_maker = nullptr;

// The SDL2 library that lesson-window is linked against (its soname).
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

}  // namespace

void set_window_maker(WindowMaker maker) { g_maker = maker; }
WindowMaker window_maker() { return g_maker; }

bool display_named() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

fs::path find_window_executable(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  for (const fs::path& p : {bin / kWindowExecutable, bin / ".." / "lib" / "lesson-pc" / kWindowExecutable}) {
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

void become_window_executable(const fs::path& executable, const std::vector<std::string>& args, std::string* why) {
  const fs::path exe = find_window_executable(executable);
  if (exe.empty()) {
    *why = std::string(kWindowExecutable) + " is not installed beside " + executable.string();
    return;
  }
  // Once exec'd, a missing library could only be reported by the dynamic
  // loader, and the run would be lost; loading SDL here first finds that out
  // while the terminal can still take the lesson.
  if (!::dlopen(kSdlLibrary, RTLD_LAZY | RTLD_LOCAL)) {
    const char* e = ::dlerror();
    *why = std::string("SDL2 cannot be loaded (") + (e ? e : kSdlLibrary) + "); install libsdl2-2.0-0";
    return;
  }
  std::vector<std::string> words{exe.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  *why = exe.string() + " cannot be started (" + std::strerror(errno) + ")";
}

}  // namespace lesson
