// The test kit: temporary folders, record files, a headless bench, golden dumps.
#include "tests/testkit.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "common/shared_block.h"
#include "platform/dump.h"
#include "platform/error.h"

namespace fs = std::filesystem;

namespace testkit {

// Builds a disposable world for a test and checks what a program did in it. A Bench writes its
// lesson file into a TempDir, maps the machine's drives there and loads scripted keys; run() then
// executes a program, after which the row, text and attribute readers look at the visible page.
// Screen text or a graphics summary can go on to matches_golden, which compares it byte for byte
// with a stored file.
TempDir::TempDir() {
  std::random_device rd;
  path_ = fs::temp_directory_path() / ("lpc-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing, which inside a destructor would
// end the test process.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& content) const {
  fs::path p = path_ / name;
  // Lets name hold subfolders: "a/b.txt" creates a first.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  return p;
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void replace_in_file(const fs::path& file, const std::string& from, const std::string& to) {
  std::string s = slurp(file);
  const size_t at = s.find(from);
  // ASSERT_NE returns from this function on failure, so the file stays untouched, but the caller
  // carries on.
  ASSERT_NE(at, std::string::npos) << file << ": no \"" << from << "\"";
  s.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << s;
}

std::string records(const std::vector<std::string>& texts, size_t length) {
  std::string out;
  for (const auto& t : texts) {
    std::string r = t.substr(0, length);
    // Records have no separator, so equal length is what locates them: at length 40 the third
    // starts at byte 80.
    r.resize(length, ' ');
    out += r;
  }
  return out;
}

Bench::Bench(const std::vector<std::string>& lesson_records, const std::string& keys) {
  dir.write("UN3A.DAT", records(lesson_records));
  dir.write("CLRWND2.BIN", std::string(16, '\x90'));
  machine.drives.map('A', dir.path());
  // Both drives share one folder, so a file written once is found under either letter.
  machine.drives.map('C', dir.path());
  machine.drives.set_default('C');
  lesson::complete_block(machine.block);
  machine.block.set("true_value", -1.0f);
  machine.block.set("false_value", 0.0f);
  machine.block.set("data_drive", std::string("A"));
  machine.block.set("lesson_path", std::string("C:"));
  machine.block.set("return_program", std::string("driver"));
  machine.block.set("text_colour_addr", 78.0f);
  // The file must exist and C must be mapped by now; 40 matches the default length in records().
  machine.open_records("C:UN3A.DAT", 40);
  machine.set_front_end(&front);
  set_keys(keys);
}

void Bench::set_keys(const std::string& keys) {
  // Assigning into the same member keeps its address, so the pointer the machine holds stays
  // valid.
  front = vpc::ScriptFrontEnd(vpc::parse_key_script(keys, "test keys"));
  machine.set_front_end(&front);
  front.start(machine.keyboard);
}

std::string Bench::run(void (*program)(vpc::Machine&)) {
  try {
    program(machine);
  } catch (const vpc::SwitchRequest& s) {
    return s.program;
  }
  return "<no switch>";
}

std::string Bench::row(int r) const { return vpc::dump_row(machine.screen, r); }

std::string Bench::text_at(int r, int c, int n) const {
  std::string s = machine.screen.row_text(machine.screen.visible_page(), r);
  // Columns count from 1, so column 1 is offset 0; a start beyond the end of the row makes substr
  // throw.
  return s.substr(static_cast<size_t>(c - 1), static_cast<size_t>(n));
}

uint8_t Bench::attr_at(int r, int c) const { return machine.screen.cell(machine.screen.visible_page(), r, c).attr; }

std::string graphics_summary(const vpc::Screen& s) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the pixel values
  long counts[4] = {0, 0, 0, 0};
  for (uint8_t v : s.pixels()) {
    hash = (hash ^ v) * 1099511628211ull;
    // The mask keeps the index within the four counters, while the hash takes in the whole value.
    ++counts[v & 3];
  }
  char buf[200];
  std::snprintf(buf, sizeof buf, "background %d palette %d pixels %016llx colour0 %ld colour1 %ld colour2 %ld colour3 %ld\n",
                s.graphics_background(), s.graphics_palette(), static_cast<unsigned long long>(hash), counts[0],
                counts[1], counts[2], counts[3]);
  return buf;
}

::testing::AssertionResult matches_golden(const std::string& actual, const fs::path& golden) {
  fs::path kept = golden;
  kept += ".actual.txt";
  // The rewritten golden is read back below, so an update run goes through the same comparison.
  if (std::getenv("UPDATE_GOLDEN")) {
    fs::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << actual;
  }
  std::ifstream in(golden, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure() << golden << " is missing; run with UPDATE_GOLDEN=1 to write it";
  }
  std::stringstream want_stream;
  want_stream << in.rdbuf();
  const std::string want = want_stream.str();
  if (want == actual) {
    std::error_code ec;
    // A match clears the dump left by an earlier failure.
    fs::remove(kept, ec);
    return ::testing::AssertionSuccess();
  }
  std::ofstream(kept, std::ios::binary) << actual;
  std::istringstream a(actual), w(want);
  std::string la, lw;
  int line = 0;
  for (;;) {
    ++line;
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gw = static_cast<bool>(std::getline(w, lw));
    if (!ga && !gw) break;
    if (la != lw || ga != gw) {
      size_t col = 0;
      while (col < la.size() && col < lw.size() && la[col] == lw[col]) ++col;
      return ::testing::AssertionFailure()
             << golden.filename() << " differs at line " << line << ", byte " << col + 1 << "\n  want: " << lw
             << "\n  got:  " << la << "\n  actual dump kept in " << kept;
    }
  }
  // Reached when the bytes differ but every line agrees, as with "a\n" against "a".
  return ::testing::AssertionFailure() << golden.filename() << " differs (line ends); actual dump kept in " << kept;
}

}  // namespace testkit
