#pragma once
#include "console/console.h"

namespace reader {

// Makes every out-of-range console argument end the run with
// "Illegal function call", located at the reader's call of the operation.
void RaiseOnConsoleFaults(console::Console& console);

}  // namespace reader
