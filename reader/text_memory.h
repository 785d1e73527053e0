#pragma once
// The reader's text memory: every text value holds at most 32767 characters.
// A text that would grow beyond that ends the run with "Out of string space".
#include <cstddef>
#include "console/source_location.h"

#include "run_time_failure.h"

namespace reader {

inline constexpr std::size_t kMaxTextLength = 32767;

// Raises "Out of string space" at `where` when a text of `length` characters
// cannot be held.
inline void RequireTextSpace(std::size_t length, console::SourceLocation where = console::SourceLocation::current()) {
  if (length > kMaxTextLength) RaiseRunTimeFailure(kOutOfStringSpace, where);
}

}  // namespace reader
