#pragma once
// The reader's light-bar menu: a column of equal-width bars, optionally with
// a centred title above, a highlight moved by the cursor keys, or an item
// picked by its first character.
#include <string>
#include <vector>

#include "console/console.h"

namespace reader {

// `items`: slot 0 the title ("" for none), slots 1..n the items; on a valid
// call the items are widened in place to the common bar width. `row` is the
// row of item 1, `column` the column every bar starts at, `foreground` and
// `background` the colours of the bars that are not highlighted. `choice`:
// the item highlighted first on entry, the chosen item on return.
//
// Bad parameters (no item, column above 79, the last item below row 23, a
// colour out of range or not whole) write "BAD PARAMETER(S) IN MENU CALL" in
// the caller's colours, take one key and leave `items` and `choice` alone.
//
// An empty vector is a list without bounds: asking for its upper index ends
// the run with "Subscript out of range", as does a `choice` that rounds to an
// index outside 0..n. Positions and colours the console cannot take end the
// run with "Illegal function call" (through the console's failure hook),
// values beyond the whole-number range with "Overflow".
void RunMenu(console::Console& console, std::vector<std::string>& items, float row, float column, float foreground,
             float background, float& choice);

}  // namespace reader
