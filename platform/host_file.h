// Whole files on the host, read and written safely: the one bounded reader and
// the one writer that every part of the system uses for its own files.
//
// Reading: only regular files, never more than a limit that fits the kind of
// file (a device or FIFO would otherwise give bytes without end, or block).
// Writing: the new content goes to a temp file beside the target, is checked,
// synced, renamed over the target and the folder synced, so a crash leaves
// the old file or the new one and never a part. Only regular files are
// replaced; a symbolic link is followed and its target replaced (the link
// stays a link), and a read-only file is refused, as is anything that is not
// a regular file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vpc {

// The size limits, one for each kind of file. Each lies well above what a
// real file of its kind needs and far below what would hurt the machine.
inline constexpr size_t kStateFileLimit = 64u << 20;    // the machine state file
inline constexpr size_t kKeyScriptLimit = 4u << 20;     // a key script
inline constexpr size_t kLessonScriptLimit = 1u << 20;  // lesson.toml
inline constexpr size_t kFrameIndexLimit = 4u << 20;    // a frame index beside a record file
inline constexpr size_t kSourceLimit = 32u << 20;       // a lesson source (UTF-8, up to two records a line)
inline constexpr size_t kRecordFileLimit = 16u << 20;   // a record file the programs open (the lesson file)
inline constexpr size_t kExportFileLimit = 64u << 20;   // a file of a web export packed for an LMS

// Why a file could not be read or written; what() is "FILE: cause".
class HostFileError : public std::runtime_error {
 public:
  enum class Kind { missing, denied, not_regular, too_large, in_use, clash, io };
  HostFileError(Kind kind, const std::string& file, const std::string& cause)
      : std::runtime_error(file + ": " + cause), kind_(kind), file_(file), cause_(cause) {}
  Kind kind() const { return kind_; }
  const std::string& file() const { return file_; }
  const std::string& cause() const { return cause_; }

 private:
  Kind kind_;
  std::string file_, cause_;
};

// The whole content of a regular file of at most limit bytes.
std::string read_whole_file(const std::filesystem::path& file, size_t limit);

// Replaces (or creates) file with content, as described above. The mode of
// a file replaced is kept; a new file gets new_mode (0600 for a learner's
// own data) less the umask.
void write_whole_file(const std::filesystem::path& file, std::string_view content, unsigned new_mode = 0666);

// The checks write_whole_file makes before it writes anything: file may be
// created or replaced (a regular file, not read-only, a link that leads to a
// file). A run with several outputs checks them all before writing the first.
void check_replaceable(const std::filesystem::path& file);

// The temp file write_whole_file uses for file in this process.
std::filesystem::path temp_file_for(const std::filesystem::path& file);

// One file a run reads or writes, with the words a message calls it by.
struct NamedFile {
  std::filesystem::path path;
  std::string role;  // "the state file", "the key script", "the lesson source" ...
};

// Refuses, before anything is written, an output that is one of the inputs or
// another output of the same run (the same path, or the same file by another
// name or link): HostFileError naming the output and what it would replace.
void refuse_clobbering(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// An advisory lock held for a run on one file (the state file): a second
// program that asks for the same file stops at once with HostFileError
// (Kind::in_use) instead of losing one of the two updates. Released when the
// object goes (or the process ends, however it ends).
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace vpc
