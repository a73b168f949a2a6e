// The program table and the loop that runs programs in turn on one machine.
#include "platform/host.h"

#include "platform/error.h"

namespace vpc {

const Program* ProgramTable::find(const std::string& name) const {
  auto it = programs_.find(name);
  return it == programs_.end() ? nullptr : &it->second;
}

std::vector<std::string> ProgramTable::names() const {
  std::vector<std::string> out;
  for (const auto& [n, p] : programs_) out.push_back(n);
  return out;
}

std::string run_one(const ProgramTable& table, Machine& machine, const std::string& name) {
  const Program* program = table.find(name);
  if (!program) fail("Program not found", name);
  // The same start as a program run as its own executable from a state file,
  // which cannot know how the program before it polled.
  machine.keyboard.reset_poll_count();
  try {
    (*program)(machine);
  } catch (const SwitchRequest& request) {
    return request.program;
  }
  fail(kIllegalFunctionCall, "program " + name + " ended without switching to another");
}

std::string run_until(const ProgramTable& table, Machine& machine, const std::string& start, const std::string& stop_at,
                      long max_switches) {
  std::string name = start;
  for (long n = 0; max_switches == 0 || n < max_switches; ++n) {
    name = run_one(table, machine, name);
    if (name == stop_at) return name;
  }
  return name;
}

}  // namespace vpc
