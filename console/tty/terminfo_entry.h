#pragma once
// What the terminfo database says of a terminal type, read once at start
// through the ncurses terminfo library: whether it knows the type, whether
// the terminal can place the cursor, its colours, and the sequences its
// keys send. Only the key strings are ever used as strings, and only as
// input to decode: every byte the console sends it composes itself.
#include <string>
#include <vector>

#include "console/tty/key_decoder.h"

namespace console {

struct TerminfoEntry {
  bool known = false;             // the database has the type
  bool cursorAddressing = false;  // `cup`, and not a hardcopy terminal
  int colours = -1;               // `colors`; -1 when it has none
  bool directColour = false;      // the `RGB` flag: 24-bit colour
  // Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del and F1-F10, those
  // the entry names with an escape sequence.
  std::vector<NamedKeySequence> keys;
};

// The entry of `type`; not known for an empty name or one the database
// (TERMINFO, TERMINFO_DIRS, ~/.terminfo, the system's) lacks.
TerminfoEntry ReadTerminfo(const std::string& type);

}  // namespace console
