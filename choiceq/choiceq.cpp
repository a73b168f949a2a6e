#include "choiceq/choiceq.h"

#include "platform/error.h"

namespace lesson {

void run_choiceq(vpc::Machine& machine) {
  (void)machine;
  vpc::fail(vpc::kIllegalFunctionCall, "choiceq is being built");
}

}  // namespace lesson
