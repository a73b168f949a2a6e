// A small zip writer for the packages we export: deflated entries, UTF-8
// names, one fixed date, so that the same lesson gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lesson {

struct ZipEntry {
  std::string name;  // a relative path with "/" between folders, UTF-8
  std::string data;
};

// The whole archive as bytes. Names must be relative, without "." or ".."
// parts and unique; anything else is std::invalid_argument naming the entry.
// No entry may reach 4 GiB (there is no zip64 here): std::length_error.
std::string zip_archive(const std::vector<ZipEntry>& entries);

// CRC-32 as zip uses it.
uint32_t zip_crc32(const std::string& data);

}  // namespace lesson
