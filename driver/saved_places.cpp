// Progress files under the user's state folder: names, atomic writes, the offer.
#include "driver/saved_places.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace lesson {
namespace {

constexpr std::uintmax_t kMaxFileSize = 64 * 1024;  // a place is a few hundred bytes

std::string readable(const std::string& s, size_t most) {
  std::string out;
  for (const char ch : s) {
    if (out.size() == most) break;
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += ch;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "x" : out;
}

uint64_t fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

std::string errno_text() { return std::strerror(errno); }

}  // namespace

fs::path saved_places_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state && fs::path(state).is_absolute()) return fs::path(state) / "lesson-pc";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "state" / "lesson-pc";
  return {};
}

fs::path saved_place_file(const fs::path& folder, const std::string& lesson, const std::string& learner_name) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(fnv1a(lesson + std::string(1, '\0') + learner_name)));
  return folder / (readable(lesson, 40) + "--" + readable(learner_name, 24) + "-" + hash + ".progress");
}

SavedPlace read_saved_place(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  const auto say = [&](const std::string& why) {
    return SavedPlace{std::nullopt, "Your saved place is damaged (" + why + "); the lesson starts afresh."};
  };
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return say(ec.message());
  if (size > kMaxFileSize) return say("it is " + std::to_string(size) + " bytes long");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return say("it cannot be read");
  try {
    return SavedPlace{decode_progress(text.str()), ""};
  } catch (const std::exception& e) {
    return say(e.what());
  }
}

void write_saved_place(const fs::path& file, const Progress& progress) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw std::runtime_error(file.parent_path().string() + ": cannot be made: " + ec.message());
  const std::string text = encode_progress(progress) + "\n";
  const fs::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(temp.string() + ": cannot be written: " + errno_text());
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  const std::string why = ok ? "" : errno_text();
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
    const std::string reason = why.empty() ? errno_text() : why;
    fs::remove(temp, ec);
    throw std::runtime_error(file.string() + ": cannot be written: " + reason);
  }
}

void use_saved_places(DriverOptions& options, const LessonPlan& plan, const fs::path& folder, bool fresh,
                      std::vector<std::string>* notices) {
  if (folder.empty()) {
    notices->push_back("no state folder (neither XDG_STATE_HOME nor HOME is set): your place is not saved");
    return;
  }
  const std::string lesson = lesson_identity(plan);
  if (!fresh) {
    options.saved_place = [folder, lesson, notices](const std::string& name) {
      SavedPlace saved = read_saved_place(saved_place_file(folder, lesson, name));
      if (!saved.notice.empty()) notices->push_back(saved_place_file(folder, lesson, name).string() + ": " + saved.notice);
      return saved;
    };
  }
  auto failed = std::make_shared<bool>(false);
  const size_t closing = plan.script.closing;
  options.on_frame_boundary = [folder, lesson, closing, notices, failed](const Progress& p) {
    if (*failed) return;
    const vpc::Value* name = p.block.find(kLearnerNameField);
    const std::string* text = name ? std::get_if<std::string>(name) : nullptr;
    const fs::path file = saved_place_file(folder, lesson, text ? *text : "");
    try {
      if (p.frame == static_cast<long>(closing)) {
        // Seen to its end: the next start begins afresh.
        std::error_code ec;
        fs::remove(file, ec);
      } else {
        write_saved_place(file, p);
      }
    } catch (const std::exception& e) {
      // The lesson goes on; the learner hears of it once, after the run.
      *failed = true;
      notices->push_back(std::string("your place is not saved: ") + e.what());
    }
  };
}

}  // namespace lesson
