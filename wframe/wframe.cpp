#include "wframe/wframe.h"

#include "platform/error.h"

namespace lesson {

void run_wframe(vpc::Machine& machine) {
  (void)machine;
  vpc::fail(vpc::kIllegalFunctionCall, "wframe is being built");
}

}  // namespace lesson
