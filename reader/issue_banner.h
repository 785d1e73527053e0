#pragma once
#include <string_view>

#include "console/console.h"

namespace reader {

// Clears the screen and draws the ten-row title banner: rules, the KELVO
// logo set into them, " MAGAZiNE " and "Number: #" with the issue text.
// The row-9 layout is made for a three-character issue text.
void DrawIssueBanner(console::Console& console, std::string_view issueText);

}  // namespace reader
