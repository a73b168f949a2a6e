#include "splitframe/splitframe.h"

#include "platform/error.h"

namespace lesson {

void run_splitframe(vpc::Machine& machine) {
  (void)machine;
  vpc::fail(vpc::kIllegalFunctionCall, "splitframe is being built");
}

}  // namespace lesson
