// The registry of the lesson programs: every module's profile, in the order of
// modules/modules.txt, from which the build generates it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/module_profile.h"
#include "platform/host.h"

namespace lesson {

std::span<const ModuleProfile* const> module_profiles();
// The profile of a program by name; nullptr for none.
const ModuleProfile* find_module(std::string_view name);
// "sheetedit, tabledemo, ...": the names, for messages.
std::string module_list();
// The program table of every module.
vpc::ProgramTable module_programs();

}  // namespace lesson
