// The registry of the lesson programs, over the two lists that the build
// generates from modules/modules.txt (their headers, their specs).
#include "modules/registry.h"

#include "modules/module_headers.inc"

namespace lesson {
namespace {

const ModuleSpec* const kSpecs[] = {
#include "modules/module_specs.inc"
};

}  // namespace

std::span<const ModuleSpec* const> module_specs() { return kSpecs; }

const ModuleSpec* find_module(std::string_view name) {
  for (const ModuleSpec* s : kSpecs)
    if (name == s->name) return s;
  return nullptr;
}

std::string module_list() {
  std::string s;
  for (const ModuleSpec* m : kSpecs) (s += s.empty() ? "" : ", ") += m->name;
  return s;
}

vpc::ProgramTable module_programs() {
  vpc::ProgramTable t;
  for (const ModuleSpec* m : kSpecs) t.add(m->name, m->run);
  return t;
}

}  // namespace lesson
