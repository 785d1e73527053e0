#pragma once
#include "console/console.h"

namespace reader {

// The reader from its connect screen to "Exit To DOS": banner, menu and the
// chosen article, pass after pass. Returns after the thank-you line.
void RunReader(console::Console& console);

}  // namespace reader
