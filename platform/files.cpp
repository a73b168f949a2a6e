// DOS names onto host folders, record files read whole, memory-image files.
#include "platform/files.h"

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/host_file.h"

namespace fs = std::filesystem;

namespace vpc {
namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Compares whole path components, not characters: /a/b holds /a/b/c but not /a/bc. The root itself
// counts as inside.
bool inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;
    if (q == p.end() || *r != *q) return false;
  }
  return true;
}

}  // namespace

void DriveMap::map(char drive, const fs::path& folder) {
  const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  if (d < 'A' || d > 'Z') fail(kBadFileName, std::string("drive ") + drive);
  std::error_code ec;
  // The canonical form has its links resolved, which resolve relies on when it compares a file's
  // canonical path with this root.
  fs::path canon = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(canon)) fail(kPathNotFound, "folder " + folder.string() + " for drive " + d + ":");
  drives_[d] = canon;
}

// The letter is not checked against the map here; resolve reports it if it has no folder.
void DriveMap::set_default(char drive) {
  default_ = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
}

// Works from the drive to the file one component at a time, because DOS names ignore case and the
// host may not. The result is the canonical path of an existing regular file; anything else raises
// a report.
fs::path DriveMap::resolve(const std::string& dos_name) const {
  // The name is code page 437; a message shows it as the terminal would.
  const std::string shown = cp437::to_utf8(dos_name);
  if (dos_name.empty()) fail(kBadFileName, "empty file name");
  std::string rest = dos_name;
  char drive = default_;
  // A drive letter is optional, and without one the default drive serves. A colon later in the
  // name is refused below.
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest = rest.substr(2);
    if (drive < 'A' || drive > 'Z') fail(kBadFileName, shown);
  }
  if (rest.find(':') != std::string::npos) fail(kBadFileName, shown);
  for (unsigned char c : rest) {
    if (c < 32 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') fail(kBadFileName, shown);
  }
  auto it = drives_.find(drive);
  if (it == drives_.end()) fail(kPathNotFound, std::string(1, drive) + ": is not a mapped drive (" + shown + ")");
  const fs::path& root = it->second;

  // Split on either separator; a leading separator means the drive's root,
  // which is the mapped folder itself.
  std::vector<std::string> parts;
  std::string part;
  // Repeated separators leave no empty parts: "A:\DIR//X.TXT" gives DIR and X.TXT.
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.empty()) fail(kBadFileName, shown);

  fs::path cur = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p == ".") continue;
    // Refused wherever it stands, even in a name such as "A\..\B" that would end inside the
    // folder.
    if (p == "..") fail(kPathNotFound, shown + " leaves its drive's folder");
    fs::path exact = cur / p;
    std::error_code ec;
    fs::path found;
    // An exact match wins over any other spelling, so the folder is searched only when there is
    // none.
    if (fs::exists(exact, ec)) {
      found = exact;
    } else {
      // Of several names that differ only in case, the first in byte order, so
      // that a name resolves the same way on every run.
      const std::string want = lower(p);
      for (const auto& entry : fs::directory_iterator(cur, ec)) {
        if (lower(entry.path().filename().string()) == want && (found.empty() || entry.path() < found)) {
          found = entry.path();
        }
      }
    }
    // Only the last part can be a missing file; a missing earlier part is a missing path.
    if (found.empty()) fail(i + 1 == parts.size() ? kFileNotFound : kPathNotFound, shown);
    cur = found;
  }
  std::error_code ec;
  fs::path canon = fs::canonical(cur, ec);
  if (ec) fail(kFileNotFound, shown);
  // The parts contain no "..", but a link among them can still lead elsewhere, which shows only
  // once the path is canonical.
  if (!inside(root, canon)) fail(kPathNotFound, shown + " leads outside its drive's folder");
  if (!fs::is_regular_file(canon)) fail(kFileNotFound, shown + " is not a file");
  return canon;
}

// Turns the host's file errors into the platform's reports. The name shown is the DOS name, so a
// message does not give the host path.
std::vector<uint8_t> read_host_file(const fs::path& path, const std::string& shown_name, size_t limit) {
  const std::string shown = cp437::to_utf8(shown_name);
  try {
    const std::string data = read_whole_file(path, limit);
    return std::vector<uint8_t>(data.begin(), data.end());
  } catch (const HostFileError& e) {
    using Kind = HostFileError::Kind;
    // Each case ends in fail, which does not return, so none falls through and no value is needed
    // after the switch.
    switch (e.kind()) {
      case Kind::missing:
        fail(kFileNotFound, shown);
      case Kind::denied:
        fail(kPermissionDenied, shown);
      case Kind::too_large:
        fail(kOutOfMemory, shown + " is larger than " + std::to_string(limit) + " bytes");
      case Kind::not_regular:
        fail(kBadFileName, shown + " " + e.cause());
      default:
        fail(kDeviceIOError, shown + ": " + e.cause());
    }
  }
}

RecordFile::RecordFile(std::string dos_name, fs::path host_path, int record_length)
    : dos_name_(std::move(dos_name)), host_path_(std::move(host_path)), record_length_(record_length) {
  // Checked before the file is read; record_count later divides by this length.
  if (record_length_ < 1 || record_length_ > 32767) fail(kIllegalFunctionCall, "record length");
  auto data = read_host_file(host_path_, dos_name_);
  content_.assign(data.begin(), data.end());
}

long RecordFile::record_count() const {
  // Rounds up, so a partial last record counts: 300 bytes in records of 128 give (300 + 127) / 128
  // = 3. An empty file has 0.
  return static_cast<long>((content_.size() + static_cast<size_t>(record_length_) - 1) /
                           static_cast<size_t>(record_length_));
}

void RecordFile::read(long n, std::string& buffer) const {
  if (n < 1) fail(kBadRecordNumber, std::to_string(n) + " in " + cp437::to_utf8(dos_name_));
  // The buffer has the full record length on return, filled with NULs wherever the file has no
  // data. Reading past the last record is therefore no error, while a number below 1 is.
  buffer.assign(static_cast<size_t>(record_length_), '\0');
  // Compared as a record count first: a huge n must not wrap round to a record
  // that exists.
  if (n > record_count()) return;
  const size_t start = static_cast<size_t>(n - 1) * static_cast<size_t>(record_length_);
  // The last record may be short: record 3 of 300 bytes at length 128 starts at 256, so 44 bytes
  // are copied and 84 NULs remain.
  const size_t len = std::min(static_cast<size_t>(record_length_), content_.size() - start);
  std::copy_n(content_.begin() + static_cast<long>(start), len, buffer.begin());
}

}  // namespace vpc
