// The bounded whole-file reader, the safe writer, the clobber check and the run lock.
#include "platform/host_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace vpc {
namespace {

using Kind = HostFileError::Kind;

std::string what_it_is(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

[[noreturn]] void fail_errno(const fs::path& file, const std::string& doing, int err) {
  const Kind kind = err == ENOENT || err == ENOTDIR                 ? Kind::missing
                    : err == EACCES || err == EPERM || err == EROFS ? Kind::denied
                                                                    : Kind::io;
  throw HostFileError(kind, file.string(), doing + " (" + std::strerror(err) + ")");
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

fs::path folder_of(const fs::path& file) {
  fs::path base = file.parent_path();
  return base.empty() ? fs::path(".") : base;
}

// A save that was killed part-way leaves its temp file beside the target.
// Before each write, the temp files of processes that no longer exist go;
// those of a live process (a write under way) stay.
void remove_stale_temp_files(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_of(file), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    fs::remove(entry.path(), rm);
  }
}

// The file a write replaces: a symbolic link is followed to its target, so
// that the link itself stays (and the file it names gets the new content).
fs::path write_target(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
  std::error_code ec;
  fs::path target = fs::canonical(file, ec);
  if (ec)
    throw HostFileError(Kind::missing, file.string(),
                        "is a symbolic link to a file that does not exist (" + ec.message() + ")");
  return target;
}

}  // namespace

std::string read_whole_file(const fs::path& file, size_t limit) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is
  // checked before a single byte is read.
  Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (in.fd < 0) {
    const int err = errno;
    if (err == ENOENT) throw HostFileError(Kind::missing, file.string(), "cannot be read: no such file");
    if (err == EACCES || err == EPERM)
      throw HostFileError(Kind::denied, file.string(), "cannot be read: permission denied");
    fail_errno(file, "cannot be opened", err);
  }
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) fail_errno(file, "cannot be read", errno);
  if (!S_ISREG(st.st_mode))
    throw HostFileError(Kind::not_regular, file.string(),
                        "cannot be read: it is " + what_it_is(st.st_mode) + ", not a regular file");
  auto too_large = [&] {
    throw HostFileError(Kind::too_large, file.string(),
                        "is larger than " + std::to_string(limit) + " bytes, the limit for a file of its kind");
  };
  if (static_cast<unsigned long long>(st.st_size) > limit) too_large();
  const int flags = ::fcntl(in.fd, F_GETFL);
  if (flags >= 0) ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  // The limit holds during the read too: the file may grow after the fstat.
  for (;;) {
    const ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno(file, "cannot be read", errno);
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > limit) too_large();
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

fs::path temp_file_for(const fs::path& file) {
  fs::path tmp = file;
  tmp += ".tmp-" + std::to_string(::getpid());
  return tmp;
}

namespace {

// The target's state before a write: whether it exists, and its mode.
bool replaceable(const fs::path& file, const fs::path& target, struct stat& old_file) {
  const std::string shown = file.string();
  const bool exists = ::lstat(target.c_str(), &old_file) == 0;
  if (!exists && errno != ENOENT) fail_errno(file, "cannot be looked at", errno);
  if (exists && !S_ISREG(old_file.st_mode))
    throw HostFileError(Kind::not_regular, shown,
                        "is " + what_it_is(old_file.st_mode) + "; only a regular file is replaced");
  // Root may write anything: the mode bits still say what the owner meant.
  if (exists && ((old_file.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
    throw HostFileError(Kind::denied, shown, "is read-only; it is not replaced");
  return exists;
}

}  // namespace

void check_replaceable(const fs::path& file) {
  struct stat st {};
  replaceable(file, write_target(file), st);
}

void write_whole_file(const fs::path& file, std::string_view content, unsigned new_mode) {
  const fs::path target = write_target(file);
  const std::string shown = file.string();
  struct stat old_file {};
  const bool exists = replaceable(file, target, old_file);
  remove_stale_temp_files(target);

  const fs::path tmp = temp_file_for(target);
  auto give_up = [&](int fd, const std::string& what, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw HostFileError(err == EACCES || err == EPERM || err == EROFS ? Kind::denied : Kind::io, shown,
                        what + " (" + std::strerror(err) + ")");
  };
  // O_EXCL | O_NOFOLLOW: the temp name is never a file or link someone else
  // placed; one left by an earlier process of the same id goes first.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_mode & 07777);
  if (fd < 0 && errno == EEXIST) {
    ::unlink(tmp.c_str());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_mode & 07777);
  }
  if (fd < 0) {
    const int err = errno;
    throw HostFileError(err == EACCES || err == EPERM || err == EROFS ? Kind::denied : Kind::io, shown,
                        "cannot be written: the temp file " + tmp.filename().string() + " cannot be made in " +
                            folder_of(target).string() + " (" + std::strerror(err) + ")");
  }
  // The new file keeps the old one's permissions (it may hold a learner's data).
  if (exists && ::fchmod(fd, old_file.st_mode & 07777) != 0) give_up(fd, "its permissions cannot be kept", errno);
  for (size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) give_up(fd, "cannot be written", n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  // Durable as well as whole: the new file is on the disk before it takes the
  // old one's name, and the rename is on the disk before success is reported.
  if (::fsync(fd) != 0) give_up(fd, "cannot be written to the disk", errno);
  if (::close(fd) != 0) give_up(-1, "cannot be written", errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) give_up(-1, "cannot be replaced", errno);
  Fd dir{::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0 || ::fsync(dir.fd) != 0)
    throw HostFileError(Kind::io, shown,
                        "written, but its folder " + folder_of(target).string() + " cannot be synced to the disk (" +
                            std::strerror(errno) + ")");
}

namespace {

// Two names for one file: the same path once the folders are resolved, or the
// same device and inode.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
  if (!ea && !eb && ca == cb) return true;
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void refuse_clobbering(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& out = outputs[i];
    if (out.path.empty()) continue;
    for (const NamedFile& in : inputs)
      if (!in.path.empty() && same_file(out.path, in.path))
        throw HostFileError(Kind::clash, out.path.string(),
                            out.role + " would replace " + in.role + "; give another " +
                                (fs::is_directory(in.path) ? "folder" : "file"));
    for (size_t k = 0; k < i; ++k)
      if (!outputs[k].path.empty() && same_file(out.path, outputs[k].path))
        throw HostFileError(Kind::clash, out.path.string(),
                            out.role + " and " + outputs[k].role + " are the same file; give two files");
  }
}

FileLock::FileLock(const fs::path& file) {
  // The lock sits on the file itself. A save replaces the file by a new one,
  // so after the lock is won the name must still lead to the file locked;
  // otherwise the program before us has just saved and we lock the new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    Fd f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
      const int err = errno;
      if (err == ENOENT) throw HostFileError(Kind::missing, file.string(), "cannot be read: no such file");
      if (err == EACCES || err == EPERM)
        throw HostFileError(Kind::denied, file.string(), "cannot be read: permission denied");
      fail_errno(file, "cannot be opened", err);
    }
    struct stat held {
    }, now{};
    if (::fstat(f.fd, &held) != 0) fail_errno(file, "cannot be looked at", errno);
    if (!S_ISREG(held.st_mode))
      throw HostFileError(Kind::not_regular, file.string(),
                          "cannot be read: it is " + what_it_is(held.st_mode) + ", not a regular file");
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK)
        throw HostFileError(Kind::in_use, file.string(),
                            "another program is running on this state file; wait until it ends (two at once would "
                            "lose one's update)");
      fail_errno(file, "cannot be locked", errno);
    }
    if (::stat(file.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      fd_ = f.fd;
      f.fd = -1;
      return;
    }
  }
  throw HostFileError(Kind::in_use, file.string(), "keeps being replaced by another program");
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vpc
