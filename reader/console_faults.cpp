#include "console_faults.h"

#include "run_time_failure.h"

namespace reader {

void RaiseOnConsoleFaults(console::Console& console) {
  console.SetFailureHook(
      [](console::Fault, std::source_location where) { RaiseRunTimeFailure(kIllegalFunctionCall, where); });
}

}  // namespace reader
