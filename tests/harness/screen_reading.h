#pragma once
// How the emulated terminal's cells are read back as the PC's: which colour
// form the program sends (so which colours stand for which PC colour), and
// whether its bytes are code page 437 rather than UTF-8.
//
// The PC colour each form's colours stand for, written from the
// terminal's side:
//   ansi16: palette entries 0-15 in ANSI order;
//   ansi8: entries 0-7, bold making a foreground bright;
//   vga24: exactly the VGA card's colours (#0000AA for blue, ...);
//   vga256: the cube and grey entries nearest to them (below);
//   mono: none (a cell shows only reverse video and bold).
// Anything else reads as -1, a colour the PC does not have. The terminal's
// default colours read as 7 on 0, except in mono.
#include "console/output/colour_form.h"
#include "emulated_screen.h"

namespace harness {

struct ScreenReading {
  console::ColourFormKind colours = console::ColourFormKind::Ansi16;
  // The bytes are code page 437: each of 128-255 is decoded to its glyph
  // before the emulator (which reads UTF-8) sees it.
  bool cp437Bytes = false;
};

// The 256-colour entry that stands for each PC colour in vga256, worked out
// by hand from the cube's levels (0, 95, 135, 175, 215, 255) and the grey
// ramp (8, 18, ..., 238): #AAAAAA is grey 168 (248), #555555 grey 88 (240).
inline constexpr int kVga256Entries[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// The PC colours of a cell whose terminal colours, bold and reverse are set.
int ReadForeground(const EmulatedCell& cell, console::ColourFormKind form);
int ReadBackground(const EmulatedCell& cell, console::ColourFormKind form);

}  // namespace harness
