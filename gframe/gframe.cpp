#include "gframe/gframe.h"

#include "platform/error.h"

namespace lesson {

void run_gframe(vpc::Machine& machine) {
  (void)machine;
  vpc::fail(vpc::kIllegalFunctionCall, "gframe is being built");
}

}  // namespace lesson
