// The zip format's local headers, deflate through zlib and the central
// directory. Every entry is dated 1980-01-01 00:00, the format's first day:
// a package then depends only on its files.
#include "tools/zip_writer.h"

#include <zlib.h>

#include <limits>
#include <set>
#include <stdexcept>

namespace lesson {
namespace {

// Year since 1980 from bit 9, month from bit 5, day in the low bits: 0, 1 and 1 give 0x0021. Month
// and day count from 1, so a plain 0 would be no date.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint16_t kDosTime = 0;
// Bit 11 of the flags tells readers that the entry names are UTF-8.
constexpr uint16_t kUtf8Names = 1 << 11;
constexpr uint16_t kStored = 0, kDeflated = 8;
constexpr uint16_t kVersion = 20;  // 2.0: deflate and folders

// Zip numbers are little-endian: 0x1234 goes out as 34 12. Bits above the low 16 are dropped, so
// callers check the range first.
void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Compresses in a single call, which works because deflateBound gives the largest size the output
// can need.
std::string deflated(const std::string& data) {
  z_stream z{};
  // Negative window bits: raw deflate, which is what zip stores.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zip: zlib would not start");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  // total_out has to be read before deflateEnd, and rc is tested only after it, so that zlib's
  // memory is freed on failure too.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("zip: zlib could not compress an entry");
  return out;
}

// Accepts only names that stay below the folder they are unpacked in: "a/b" passes, "../b" and
// "/b" throw. "a/" throws as well, for its empty last part, so a folder cannot be an entry of its
// own. seen is shared by all entries of one archive.
void check_name(const std::string& name, std::set<std::string>& seen) {
  auto bad = [&](const char* why) { throw std::invalid_argument("zip entry \"" + name + "\": " + why); };
  if (name.empty()) bad("an empty name");
  if (name.size() > 0xFFFF) bad("a name longer than 65,535 bytes");
  if (name.front() == '/' || name.find('\\') != std::string::npos || name.find(':') != std::string::npos)
    bad("not a relative path with \"/\" between folders");
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('/', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") bad("an empty, \".\" or \"..\" part");
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!seen.insert(name).second) bad("listed twice");
}

}  // namespace

uint32_t zip_crc32(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Writes each local header and its data to out while the matching central records gather in
// central, which follows after the last entry. One stored 3-byte file "a.txt" takes 30 + 5 + 3 =
// 38 bytes, so its central directory starts at 38.
std::string zip_archive(const std::vector<ZipEntry>& entries) {
  std::set<std::string> seen;
  std::string out, central;
  for (const ZipEntry& e : entries) {
    check_name(e.name, seen);
    // Sizes and offsets are 32-bit fields, and their largest value is the mark for zip64, so that
    // value is refused too.
    if (e.data.size() >= std::numeric_limits<uint32_t>::max() || out.size() >= std::numeric_limits<uint32_t>::max())
      throw std::length_error("zip entry \"" + e.name + "\": a package of 4 GiB or more needs zip64");
    const uint32_t crc = zip_crc32(e.data);
    std::string body = deflated(e.data);
    uint16_t method = kDeflated;
    // Equal size counts as no gain. An empty file is stored as well, since even empty deflate data
    // takes some bytes.
    if (body.size() >= e.data.size()) {  // small or packed files: stored as they are
      body = e.data;
      method = kStored;
    }
    // Taken before the local header is appended, since the central record must point at that
    // header's first byte.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // Writes the fields the two records share, in the format's fixed order, so that they cannot
    // disagree. It reads method and body by reference, so both must be settled before the first
    // call.
    auto header = [&](std::string& h, bool central_entry) {
      put32(h, central_entry ? 0x02014b50 : 0x04034b50);
      if (central_entry) put16(h, kVersion);  // made by: MS-DOS attributes
      put16(h, kVersion);
      put16(h, kUtf8Names);
      put16(h, method);
      put16(h, kDosTime);
      put16(h, kDosDate);
      put32(h, crc);
      put32(h, static_cast<uint32_t>(body.size()));
      put32(h, static_cast<uint32_t>(e.data.size()));
      put16(h, static_cast<uint32_t>(e.name.size()));
      put16(h, 0);  // no extra field
      if (central_entry) {
        put16(h, 0);  // no comment
        put16(h, 0);  // disk 0
        put16(h, 0);  // internal attributes
        put32(h, 0);  // external attributes
        put32(h, offset);
      }
      h += e.name;
    };
    header(out, false);
    out += body;
    header(central, true);
  }
  if (entries.size() > 0xFFFF) throw std::length_error("zip: more than 65,535 entries need zip64");
  const uint32_t central_at = static_cast<uint32_t>(out.size());
  out += central;
  // The end record, by which readers find the directory: two disk numbers, the entry count for
  // this disk and in total, the directory's size, its offset, and the length of an absent comment.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, central_at);
  put16(out, 0);
  return out;
}

}  // namespace lesson
