// The limits the runner meets only at play time, checked ahead by `lesson
// check`: every number the driver hands a module must round into 16 bits,
// and every record file must be one the programs open.
#pragma once

#include <filesystem>
#include <vector>

#include "driver/lesson_script.h"
#include "tools/check.h"
#include "tools/lesson_source.h"

namespace lesson {

// The breaches of the runner's limits in a lesson: script, its compiled
// source and the compiled help source (null when the lesson has none).
std::vector<Finding> play_limit_findings(const LessonScript& script, const CompiledLesson& lesson,
                                         const std::string& source_name, const CompiledLesson* help,
                                         const std::string& help_name);

}  // namespace lesson
