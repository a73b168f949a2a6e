// The registry against its list and the profiles against what the programs do:
// the order and names of modules/modules.txt, the files each loads, and the
// screen each leaves for a layout (which `lesson check`, the closing frame
// rule and resuming read).
#include "modules/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/module_files.h"

namespace lesson {
namespace {

// Reads the list from the source tree at run time, so the table generated at build time is held
// against the text it came from.
TEST(Registry, HoldsTheProgramsOfTheListInItsOrder) {
  std::ifstream in(std::string(LPC_SOURCE_DIR) + "/modules/modules.txt");
  ASSERT_TRUE(in);
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with # name no program. On the others only the first word
    // counts, and the rest of the line is ignored.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string program;
    words >> program;
    listed.push_back(program);
  }
  std::vector<std::string> registered;
  for (const ModuleProfile* m : module_profiles()) registered.push_back(m->name);
  // Comparing whole vectors makes a missing, extra, repeated or swapped program fail, not just a
  // wrong name.
  EXPECT_EQ(registered, listed);
  for (const std::string& name : listed) {
    SCOPED_TRACE(name);
    const ModuleProfile* m = find_module(name);
    // An ASSERT, because the checks below dereference m.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, name);
    EXPECT_NE(m->run, nullptr);
    EXPECT_NE(m->check, nullptr);
    EXPECT_TRUE(module_programs().contains(name));
  }
  EXPECT_EQ(find_module("driver"), nullptr);
  // The lookup is an exact comparison: "gframe" is registered, but a capital letter makes it
  // another name.
  EXPECT_EQ(find_module("Gframe"), nullptr);
}

TEST(Registry, WhatEachModuleLoadsAndReads) {
  struct Row {
    const char* name;
    bool reads_lesson_file, draws;
    std::vector<std::string> files;
  };
  const Row rows[] = {
      {"sheetedit", true, true, {kRoutineFile, kHelpFile}}, {"tabledemo", true, true, {kRoutineFile}},
      {"gframe", true, true, {kMarkerFile}},                {"choiceq", true, true, {kRoutineFile}},
      {"splitframe", true, true, {}},                       {"wframe", true, true, {kRoutineFile}},
      {"yesnoq", true, true, {}},                           {"persona", false, false, {}},
      {"persona2", false, false, {}},
  };
  // With equal counts, a module added to the list without a row here fails instead of going
  // untested.
  ASSERT_EQ(module_profiles().size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ModuleProfile& m = *find_module(r.name);
    EXPECT_EQ(m.reads_lesson_file, r.reads_lesson_file);
    EXPECT_EQ(m.draws, r.draws);
    std::vector<std::string> files;
    for (const LoadedFile& f : m.files) {
      files.push_back(f.name);
      // The size limit follows from the kind alone: the routine buffer for a routine, the image
      // size for an image, and 0 for other kinds such as the help file.
      const size_t limit = f.kind == LoadedFile::Kind::routine ? kRoutineBufferSize
                           : f.kind == LoadedFile::Kind::image ? kMarkerImageSize
                                                               : 0;
      EXPECT_EQ(f.max_size, limit);
    }
    // The order counts too: sheetedit must name its routine file before its help file.
    EXPECT_EQ(files, r.files);
  }
}

TEST(Registry, TheScreenEachLayoutLeaves) {
  const auto text = std::optional<ScreenKind>(ScreenKind::text80);
  const auto graphics = std::optional<ScreenKind>(ScreenKind::graphics);
  const std::optional<ScreenKind> over;  // draws over (or leaves) the screen it finds
  struct Case {
    const char* module;
    const char* layout;
    std::optional<ScreenKind> screen;
  };
  // The layout is passed as text, and the modules read it differently: tabledemo treats "1.0" like
  // "1" and leaves a text screen, while gframe draws graphics for "1" but keeps the screen it
  // finds for "1.0".
  const Case cases[] = {
      {"sheetedit", "", text},   {"splitframe", "", text},    {"wframe", "", text},        {"yesnoq", "", graphics},
      {"tabledemo", "1", text},  {"tabledemo", "1.0", text},  {"tabledemo", "2", over},    {"tabledemo", "3", over},
      {"tabledemo", "", over},   {"gframe", "1", graphics},   {"gframe", "2", graphics},   {"gframe", "3", over},
      {"gframe", "", over},      {"gframe", "1.0", over},     {"choiceq", "1", over},      {"choiceq", "", over},
      {"persona", "", over},     {"persona2", "1", over},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " layout \"" + c.layout + "\"");
    // An empty optional equals only another empty one, so a module that keeps the screen cannot
    // pass for one that sets a mode.
    EXPECT_EQ(find_module(c.module)->screen(c.layout), c.screen);
  }
}

}  // namespace
}  // namespace lesson
