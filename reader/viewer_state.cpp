/*
 * Keeps the line starts in one heap block behind bounds-checked access counted from 1.
 */
#include "viewer_state.h"

#include <new>

#include "run_time_failure.h"

namespace reader {

// With nothrow a failed allocation gives null, which becomes the reader's own failure.
LineOffsets::LineOffsets() : starts_(new(std::nothrow) std::int32_t[kMaxIndexedLines]()) {
  if (!starts_) RaiseRunTimeFailure(kOutOfMemory);
}

std::int32_t& LineOffsets::operator[](int line) {
  if (line < 1 || line > kMaxIndexedLines) RaiseRunTimeFailure(kSubscriptOutOfRange);
  return starts_[static_cast<std::size_t>(line - 1)];
}

std::int32_t LineOffsets::operator[](int line) const {
  if (line < 1 || line > kMaxIndexedLines) RaiseRunTimeFailure(kSubscriptOutOfRange);
  return starts_[static_cast<std::size_t>(line - 1)];
}

}  // namespace reader
