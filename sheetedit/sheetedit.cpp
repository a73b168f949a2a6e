#include "sheetedit/sheetedit.h"

#include "platform/error.h"

namespace lesson {

void run_sheetedit(vpc::Machine& machine) {
  (void)machine;
  vpc::fail(vpc::kIllegalFunctionCall, "sheetedit is being built");
}

}  // namespace lesson
