// Progress files under the user's state folder: names, atomic writes, the offer.
#include "driver/saved_places.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/protocol.h"
#include "platform/host_file.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Keeps one progress file per lesson and learner, and wires reading, writing and removing it into
// the driver's callbacks. use_saved_places creates a small state record that the callbacks share:
// a frame boundary saves the place, a key wait may save it once more for the same frame, and the
// end of the lesson removes it if the closing frame was the last one saved. Trouble with a file
// becomes a notice and does not stop the lesson.
constexpr size_t kMaxFileSize = 64 * 1024;  // a place is a few hundred bytes

// A run of other characters becomes one '-', and none is left at either end: "../../etc/passwd"
// gives "etc-passwd". A name with nothing usable, such as "..", gives "x".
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

// The 64-bit FNV-1a hash. It is part of the file name, so with any change to it earlier places
// would no longer be found.
uint64_t fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

SavedPlace damaged(const std::string& why) {
  return SavedPlace{std::nullopt, "Your saved place is damaged (" + why + "); the lesson starts afresh."};
}

}  // namespace

fs::path saved_places_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state && fs::path(state).is_absolute()) return fs::path(state) / "lesson-pc";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "state" / "lesson-pc";
  return {};
}

fs::path saved_place_file(const fs::path& folder, const std::string& lesson, const std::string& learner_name) {
  // Sixteen hex digits and the terminating zero. The zero byte between the two names keeps "ab"
  // with "c" apart from "a" with "bc".
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(fnv1a(lesson + std::string(1, '\0') + learner_name)));
  return folder / (readable(lesson, 40) + "--" + readable(learner_name, 24) + "-" + hash + ".progress");
}

SavedPlace read_saved_place(const fs::path& file) {
  std::string text;
  try {
    text = vpc::read_whole_file(file, kMaxFileSize);
  } catch (const vpc::HostFileError& e) {
    // No file is the normal first start, so there is neither a place nor a notice; other read
    // errors count as damage.
    if (e.kind() == vpc::HostFileError::Kind::missing) return {};
    return damaged(e.cause());
  }
  try {
    return SavedPlace{decode_progress(text), ""};
  } catch (const std::exception& e) {
    return damaged(e.what());
  }
}

void write_saved_place(const fs::path& file, const Progress& progress) {
  // The places hold learners' names and answers: the folder is the user's alone.
  std::error_code ec;
  const fs::path folder = file.parent_path();
  // create_directories returns true only if it made the folder, so an existing one keeps its
  // permissions. An error from either call is left in ec for the check below.
  if (fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  if (ec) throw std::runtime_error(folder.string() + ": cannot be made: " + ec.message());
  vpc::write_whole_file(file, encode_progress(progress) + "\n", 0600);
}

PlaceKeeping use_saved_places(DriverOptions& options, const LessonPlan& plan, const fs::path& folder, bool fresh,
                              std::vector<std::string>* notices) {
  if (folder.empty()) {
    notices->push_back("no state folder (neither XDG_STATE_HOME nor HOME is set): your place is not saved");
    // The default callbacks do nothing, so the runner can call them without asking whether places
    // are kept.
    return {};
  }
  const std::string lesson = lesson_identity(plan);
  if (!fresh) {
    // The callbacks keep the notices pointer, so the vector must outlive them.
    options.saved_place = [folder, lesson, notices](const std::string& name) {
      SavedPlace saved = read_saved_place(saved_place_file(folder, lesson, name));
      if (!saved.notice.empty())
        notices->push_back(saved_place_file(folder, lesson, name).string() + ": " + saved.notice);
      return saved;
    };
  }
  struct Last {
    bool failed = false;
    // True at first, so a key wait before the first boundary saves nothing.
    bool begun = true;  // the frame of the last place has carried out its pause
    long frame = -1;
    fs::path file;
  };
  auto last = std::make_shared<Last>();
  auto save = [folder, lesson, notices, last](const Progress& p) {
    // After one failed write no more are tried, which also limits the notice to one.
    if (last->failed) return;
    const vpc::Value* name = p.block.find(kLearnerNameField);
    const std::string* text = name ? std::get_if<std::string>(name) : nullptr;
    // Worked out anew at each save, because the name comes from the block.
    last->file = saved_place_file(folder, lesson, text ? *text : "");
    last->frame = p.frame;
    try {
      write_saved_place(last->file, p);
    } catch (const std::exception& e) {
      // The lesson goes on; the learner hears of it once, after the run.
      last->failed = true;
      notices->push_back(std::string("your place is not saved: ") + e.what());
    }
  };
  options.on_frame_boundary = [save, last](const Progress& p) {
    save(p);
    // With no pause pending, the place just saved already counts as begun and needs no second
    // save.
    last->begun = !pause_pending(p.block);
  };
  PlaceKeeping keeping;
  keeping.at_key_wait = [save, last, lesson](const vpc::Block& block) {
    // Saves only when the pause is over and the block's driver frame is the one last saved.
    // Setting begun first limits this to one save per boundary.
    if (last->begun || pause_pending(block) || driver_frame(block) != last->frame) return;
    last->begun = true;
    save(Progress{lesson, last->frame, block});
  };
  const long closing = static_cast<long>(plan.script.closing);
  keeping.lesson_ended = [last, closing] {
    // Seen to its end: the next start begins afresh. After Q the last place
    // is the frame that would have come next, and it stays.
    std::error_code ec;
    // Errors are ignored: a place that cannot be removed does not disturb the end of the lesson.
    if (last->frame == closing) fs::remove(last->file, ec);
  };
  return keeping;
}

}  // namespace lesson
