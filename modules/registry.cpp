// The registry of the lesson programs, over the two lists that the build
// generates from modules/modules.txt (their headers, their profiles).
#include "modules/registry.h"

#include "modules/module_headers.inc"

namespace lesson {
namespace {

const ModuleProfile* const kSpecs[] = {
#include "modules/module_profiles.inc"
};

}  // namespace

std::span<const ModuleProfile* const> module_profiles() { return kSpecs; }

const ModuleProfile* find_module(std::string_view name) {
  for (const ModuleProfile* s : kSpecs)
    if (name == s->name) return s;
  return nullptr;
}

std::string module_list() {
  std::string s;
  for (const ModuleProfile* m : kSpecs) (s += s.empty() ? "" : ", ") += m->name;
  return s;
}

vpc::ProgramTable module_programs() {
  vpc::ProgramTable t;
  for (const ModuleProfile* m : kSpecs) t.add(m->name, m->run);
  return t;
}

}  // namespace lesson
