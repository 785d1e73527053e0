/*
 * Turns a console fault, whatever its kind, into one run-time failure at the reported location.
 */
#include "console_faults.h"

#include "run_time_failure.h"

namespace reader {

void RaiseOnConsoleFaults(console::Console& console) {
  console.SetFailureHook(
      [](console::Fault, console::SourceLocation where) { RaiseRunTimeFailure(kIllegalFunctionCall, where); });
}

}  // namespace reader
