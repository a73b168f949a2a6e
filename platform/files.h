// Files of the virtual PC: DOS names resolved through a drive mapping onto
// host folders, random-access record files and memory images.
//
// A DOS name ("A:help.dat", "C:\LESSON\un3a.dat", "ZEBI.scr") names a drive
// (or the default drive) and a path inside it. Every part is matched against
// the host folder case-insensitively, and the result can never leave the
// folder mapped to the drive: "..", host-absolute names, unmapped drives and
// symbolic links that point outside are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vpc {

class DriveMap {
 public:
  void map(char drive, const std::filesystem::path& folder);
  void set_default(char drive);
  char default_drive() const { return default_; }
  const std::map<char, std::filesystem::path>& drives() const { return drives_; }
  // The host path of an existing file; PlatformError when the name is bad,
  // leaves the mapped folder, or names no file.
  std::filesystem::path resolve(const std::string& dos_name) const;

 private:
  std::map<char, std::filesystem::path> drives_;
  char default_ = 'C';
};

// A random-access file opened for reading with fixed-length records. The
// content is read whole at open: lesson files are small, and a program switch
// keeps the file as it is.
class RecordFile {
 public:
  RecordFile(std::string dos_name, std::filesystem::path host_path, int record_length);
  // Record n (from 1) into buffer; past the end, NUL bytes. Below 1: "Bad record number".
  void read(long n, std::string& buffer) const;
  const std::string& dos_name() const { return dos_name_; }
  const std::filesystem::path& host_path() const { return host_path_; }
  int record_length() const { return record_length_; }
  long record_count() const;

 private:
  std::string dos_name_;
  std::filesystem::path host_path_;
  int record_length_;
  std::vector<char> content_;
};

// Reads a file whole; PlatformError naming it when it cannot be read.
std::vector<uint8_t> read_host_file(const std::filesystem::path& path, const std::string& shown_name,
                                    size_t limit = 16u << 20);

}  // namespace vpc
