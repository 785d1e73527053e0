#include "run_time_failure.h"

namespace reader {

// Placeholder derivation; the report's owner replaces it.
CodeLocation LocationOf(const std::source_location& where) {
  return {0, static_cast<std::uint16_t>(where.line())};
}

void RaiseRunTimeFailure(int number, std::source_location where) { throw RunTimeFailure{number, LocationOf(where)}; }

}  // namespace reader
