#include "tabledemo/tabledemo.h"

#include "platform/error.h"

namespace lesson {

void run_tabledemo(vpc::Machine& machine) {
  (void)machine;
  vpc::fail(vpc::kIllegalFunctionCall, "tabledemo is being built");
}

}  // namespace lesson
