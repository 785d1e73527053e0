/*
 * Turns a terminal cell's colours back into PC colour numbers 0 to 15. Both public functions go
 * through Read and pass it the number that a default colour stands for; -1 comes out for a colour
 * the form has no PC colour for.
 */
#include "screen_reading.h"

#include "console/output/vga_palette.h"

namespace harness {
namespace {

using console::ColourFormKind;
using Kind = TerminalColour::Kind;

int Read(const TerminalColour& colour, ColourFormKind form, int fallback) {
  // Tested before the default colours, so that in mono even those read as -1 and not as 7 on 0.
  if (form == ColourFormKind::Mono) return -1;
  if (colour.kind == Kind::Default) return fallback;
  switch (form) {
    case ColourFormKind::Ansi16:
      return colour.kind == Kind::Indexed && colour.index < 16 ? PcColourFromAnsi(colour.index) : -1;
    case ColourFormKind::Ansi8:
      return colour.kind == Kind::Indexed && colour.index < 8 ? PcColourFromAnsi(colour.index) : -1;
    case ColourFormKind::Vga24:
      if (colour.kind != Kind::Rgb) return -1;
      for (int pc = 0; pc < 16; ++pc) {
        if (console::kVgaPalette[static_cast<std::size_t>(pc)] == console::Rgb{colour.red, colour.green, colour.blue}) {
          return pc;
        }
      }
      return -1;
    case ColourFormKind::Vga256:
      if (colour.kind != Kind::Indexed) return -1;
      for (int pc = 0; pc < 16; ++pc) {
        if (kVga256Entries[pc] == colour.index) return pc;
      }
      return -1;
    case ColourFormKind::Mono:
      break;
  }
  return -1;
}

}  // namespace

int ReadForeground(const EmulatedCell& cell, ColourFormKind form) {
  const int colour = Read(cell.foregroundColour, form, 7);
  // A bold default foreground reads as 7 + 8 = 15. Without the test, a failed reading would turn
  // into -1 + 8 = 7, an ordinary grey.
  if (form == ColourFormKind::Ansi8 && cell.bold && colour >= 0) return colour + 8;
  return colour;
}

int ReadBackground(const EmulatedCell& cell, ColourFormKind form) { return Read(cell.backgroundColour, form, 0); }

}  // namespace harness
