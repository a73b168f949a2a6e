// Program switching in one process: a table of programs by name, and the loop
// that runs them in turn on one machine. A program's own variables live in its
// own run, so every program starts with fresh state; the machine (screen,
// keyboard queue, file 1, shared block) carries over.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace vpc {

using Program = std::function<void(Machine&)>;

class ProgramTable {
 public:
  void add(const std::string& name, Program program) { programs_[name] = std::move(program); }
  const Program* find(const std::string& name) const;
  bool contains(const std::string& name) const { return find(name) != nullptr; }
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Program> programs_;
};

// Runs one program until it switches; returns the name it switched to.
// A program that ends without switching is a PlatformError; so is an unknown name.
std::string run_one(const ProgramTable& table, Machine& machine, const std::string& name);

// Runs programs from start until a switch names stop_at (returned), or until
// max_switches switches have happened (0: no limit).
std::string run_until(const ProgramTable& table, Machine& machine, const std::string& start, const std::string& stop_at,
                      long max_switches = 0);

}  // namespace vpc
