// The machine state file: the whole machine as JSON, so that a driver of any
// kind can start a program as its own executable. It holds the shared block
// (every field, the driver's own included, in order), file 1, the drive
// mapping, the screen, the keys waiting, the function-key texts and the
// program that the last switch named.
//
// Format (UTF-8 JSON, texts in code page 437 shown as Unicode):
//   { "format": "lesson-pc-state", "version": 2,
//     "block": { "name": number | "text" | ["texts"] | {"bytes": "hex"} , ... },
//     "drives": { "default": "C", "C": "folder", ... },   folders relative to the file
//     "file1": { "name": "C:UN3A.DAT", "record_length": 40, "record": "40 chars" } | null,
//     "screen": { ... } (optional: absent means a fresh screen; README.md, "The
//                state file", gives it member by member, for both versions),
//     "keys": ["a", "{F1}", ...], "pending_scan": n | null, "key_texts": [10 texts],
//     "beeps": n, "next_program": "name" }
// Version 2 (written) leaves blank pages, a blank graphics plane and empty
// graphics cells as null and packs the pixels; version 1 (pages and pixels in
// full) is still read. "format", "version", "block" and "drives" are required; any other member
// name is refused, so that a misspelt one is not silently dropped.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/machine.h"

namespace vpc {

// Errors in a state file: the message names the file and the field.
class StateFileError : public std::runtime_error {
 public:
  explicit StateFileError(const std::string& m) : std::runtime_error(m) {}
};

void load_state(Machine& machine, const std::filesystem::path& file);
// Writes a temporary file beside it, flushes that to the disk, renames it over
// the file and flushes the folder: a reader sees the old state or the new one,
// never a torn file, and the new one survives a crash once this returns.
void save_state(const Machine& machine, const std::filesystem::path& file);

// The same, on JSON values; base is the folder that drive folders are relative to.
void state_from_json(Machine& machine, const nlohmann::ordered_json& j, const std::filesystem::path& base,
                     const std::string& name);
nlohmann::ordered_json state_to_json(const Machine& machine, const std::filesystem::path& base);

}  // namespace vpc
