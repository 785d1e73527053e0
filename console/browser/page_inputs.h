#pragma once
// The inputs as they cross between the web page and the program: numbers,
// since the page queues them in JavaScript while the program sleeps. Pure:
// the program makes every number (from a key press the page reports, or a
// pointer event it names) and reads them back when it takes them, so the
// page never builds one of its own.
//
//   1-255        a key with that character code
//   256 + scan   a key without one: NUL and the scan code
//   512          the break key
//   1024 + ...   a pointer event: 1024 + kind x 2000 + the cell's index
//                ((row - 1) x 80 + column - 1)
//   -1           nothing (no input, or a key the program drops)
//   -2           a key the page leaves to the browser
#include "console/browser/browser_keys.h"
#include "console/pointer_input.h"
#include "console/terminal.h"

namespace console::page_input {

inline constexpr int kNothing = -1;
inline constexpr int kLeaveToBrowser = -2;

// The number for a translated key press.
int FromKey(const BrowserKey& key);

// The number for a pointer event of kind `kind` (PointerKind's order) on the
// cell at `row` 1-25, `column` 1-80; kNothing for anything out of range.
int FromPointer(int kind, int row, int column);

// What a queued number stands for; anything no number above is: nothing.
TerminalInput ToTerminalInput(int number);

}  // namespace console::page_input
