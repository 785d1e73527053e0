#pragma once
#include "console/console.h"

namespace reader {

// The console as the reader opens it: the scroll window at rows 1-24 (row 25
// outside it), the cursor hidden, the break key ignored, and pointer input
// for the routines that take it (the connect screen, the menu, the viewer,
// the failure report).
inline constexpr console::ConsoleSettings kConsoleSettings{
    .windowTop = 1, .windowBottom = 24, .cursorVisible = false, .breakCheck = false, .pointerInput = true};

// The reader from its connect screen to "Exit To DOS": banner, menu and the
// chosen article, pass after pass. Returns after the thank-you line.
void RunReader(console::Console& console);

}  // namespace reader
