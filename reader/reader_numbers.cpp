#include "reader_numbers.h"

#include <cmath>

#include "run_time_failure.h"

namespace reader {

float RoundHalfEven(float value) {
  if (!std::isfinite(value)) return value;
  const float below = std::floor(value);
  // Exact for every finite float: the fraction needs no more bits than the value.
  const float fraction = value - below;
  if (fraction < 0.5f) return below;
  if (fraction > 0.5f) return below + 1.0f;
  // A tie lies below 2^23, where halving a whole number is exact; the test
  // needs no division (fmod would be all the reader takes from libm).
  const float half = below * 0.5f;
  return half == std::floor(half) ? below : below + 1.0f;
}

bool IsWholeNumber(float value) { return value == std::floor(value); }

int ToWholeNumber(float value, console::SourceLocation where) {
  const float rounded = RoundHalfEven(value);
  // The comparisons are false for NaN, which therefore overflows too.
  if (!(rounded >= static_cast<float>(kSmallestWholeNumber) && rounded <= static_cast<float>(kLargestWholeNumber))) {
    RaiseRunTimeFailure(kOverflow, where);
  }
  return static_cast<int>(rounded);
}

}  // namespace reader
