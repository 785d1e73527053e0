#pragma once
#include "console/console.h"

namespace reader {

// The splash screen shown once at start: KELVO in block letters breaking out
// of the top of a box with the invitation and the editor's credit. Returns
// when a key has been pressed, or the pointer pressed anywhere; the key is
// dropped.
void ShowConnectScreen(console::Console& console);

}  // namespace reader
