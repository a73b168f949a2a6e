#include "yesnoq/yesnoq.h"

#include "platform/error.h"

namespace lesson {

void run_yesnoq(vpc::Machine& machine) {
  (void)machine;
  vpc::fail(vpc::kIllegalFunctionCall, "yesnoq is being built");
}

}  // namespace lesson
