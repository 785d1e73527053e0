#pragma once
// The reader's numbers: menu positions, colours and the menu choice are
// single-precision values. Where one becomes a whole number (a row, column or
// colour handed to the console, an item number used as an index) it is
// rounded to the nearest whole number, an exact half going to the even
// neighbour, and must then fit the reader's whole-number range, the 16-bit
// signed integers -32768..32767; a value outside it (infinities and NaN
// included) ends the run with "Overflow".
#include <cstdint>
#include "console/source_location.h"

namespace reader {

inline constexpr int kSmallestWholeNumber = -32768;
inline constexpr int kLargestWholeNumber = 32767;

// Nearest whole value, exact halves to the even neighbour; independent of the
// floating-point environment's rounding mode.
float RoundHalfEven(float value);

// True when the value equals its own floor (never for NaN).
bool IsWholeNumber(float value);

// The value rounded half to even as a whole number in -32768..32767; outside
// that range raises "Overflow" at `where`.
int ToWholeNumber(float value, console::SourceLocation where = console::SourceLocation::current());

}  // namespace reader
