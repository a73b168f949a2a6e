// The platform's own report: the one error type that platform operations raise.
// Only the host catches it; it prints "program: message" and exits non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace vpc {

class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

// The report texts of the PC's BASIC, used as the first words of a message so
// that a lesson author recognises the kind of failure.
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kBadRecordNumber = "Bad record number";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kTypeMismatch = "Type mismatch";
inline constexpr const char* kBadFileMode = "Bad file mode";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kDeviceIOError = "Device I/O error";

[[noreturn]] inline void fail(const char* kind, const std::string& detail = {}) {
  throw PlatformError(detail.empty() ? std::string(kind) : std::string(kind) + ": " + detail);
}

// Raised when a key script has no key left for a program that waits for one.
// Not a platform report: the program simply cannot go on.
class KeysExhausted : public std::runtime_error {
 public:
  KeysExhausted() : std::runtime_error("the key script ran out while the program waited for a key") {}
};

// Raised by switch_program: it ends the running program and unwinds its own
// state; the host catches it and starts the named program.
struct SwitchRequest {
  std::string program;
};

// Raised when the learner or the window asks to end the whole run at once
// (Ctrl+C, closing the window).
struct StopRequest {};

}  // namespace vpc
