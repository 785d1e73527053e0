#pragma once
// What a terminal's mouse report means on the 80 x 25 screen, whichever of
// its two forms it came in (the decoder reads the bytes, key_decoder.h):
//   SGR  CSI < button ; column ; row M   a press, or a wheel step
//        CSI < button ; column ; row m   a release
//   X10  CSI M and three bytes: 32 + button, 32 + column, 32 + row
// The button number is the same in both: bits 0-1 the button (0 the
// primary, 1 the middle, 2 the secondary; in the X10 form 3 is a release of
// whichever was down), 4 Shift, 8 Meta, 16 Ctrl, 32 motion, 64 the wheel
// (with bits 0-1: up, down, left, right), 128 the buttons beyond those.
// No other bit is defined: a report with any bit above 128 set is dropped.
//
// Pointer input here is the primary button's presses and releases and the
// wheel's steps, whatever modifiers were held. Motion, the other buttons,
// and the releases some terminals send after a wheel step are not. A press
// or release off the screen (on a terminal larger than 80 x 25) is dropped;
// a wheel step off it counts on the nearest cell of the screen, since a
// wheel turns whatever the window shows.
#include <optional>

#include "console/pointer_input.h"

namespace console {

// The report's event; nothing when it carries none of the above. `row` and
// `column` are the terminal's, counted from 1 (0 or less: unknown, which
// the X10 form sends for a place it cannot carry).
std::optional<PointerEvent> PointerFromReport(int button, bool released, int row, int column);

}  // namespace console
