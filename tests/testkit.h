// Test helpers: a headless machine with a small lesson on disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/machine.h"

namespace testkit {

// A temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read).
std::string slurp(const std::filesystem::path& file);

// Replaces the first `from` in a file by `to`, as an author's editor saves
// it; a test failure when `from` is not there.
void replace_in_file(const std::filesystem::path& file, const std::string& from, const std::string& to);

// A record file from texts: each is padded with spaces (or cut) to 40 bytes.
std::string records(const std::vector<std::string>& texts, size_t length = 40);

// A machine ready for a lesson program: drive A and C mapped onto one temp
// folder, clrwnd2.bin present, the lesson file (lesson_records) open as file 1
// under "C:UN3A.DAT", a complete shared block with true_value -1, and keys
// from a script.
struct Bench {
  explicit Bench(const std::vector<std::string>& lesson_records = {}, const std::string& keys = "");
  TempDir dir;
  vpc::Machine machine;
  vpc::ScriptFrontEnd front;
  void set_keys(const std::string& keys);
  // Runs a program until it switches; returns the name it switched to.
  std::string run(void (*program)(vpc::Machine&));
  // A row of the visible screen as UTF-8 (1-based).
  std::string row(int r) const;
  // Text of row r from column c, n characters (bytes, 1-based).
  std::string text_at(int r, int c, int n) const;
  uint8_t attr_at(int r, int c) const;
  int fg_at(int r, int c) const { return attr_at(r, c) & 15; }
  int bg_at(int r, int c) const { return (attr_at(r, c) >> 4) & 7; }
};

// Compares a screen dump with a reviewed golden file. On a difference the
// result names the first differing line and column and the actual dump is kept
// beside the golden as NAME.actual.txt; UPDATE_GOLDEN=1 rewrites the golden.
::testing::AssertionResult matches_golden(const std::string& actual, const std::filesystem::path& golden);

// A short text that pins a graphics screen to the pixel: the background and
// palette, a checksum of the 320 x 200 pixel values and their counts per
// colour. For matches_golden; the golden PNG beside it is for the eye.
std::string graphics_summary(const vpc::Screen& screen);

}  // namespace testkit
