#pragma once
// How the terminal is told a cell's colours: the select-graphic-rendition
// sequence that takes it from the colours in force to a cell's attribute.
// One form per kind of terminal, chosen at start:
//  - vga24: the exact VGA colours in 24-bit colour (SGR 38;2 and 48;2);
//  - vga256: each VGA colour as the nearest entry of the 256-colour cube or
//    grey ramp (SGR 38;5 and 48;5), not the terminal's own first sixteen;
//  - ansi16: the sixteen ANSI colours (SGR 30-37, 90-97, 40-47), which each
//    terminal draws in its own palette;
//  - ansi8: eight colours, a bright foreground as bold + 30-37 (the Linux
//    console and others whose bold is the bright colour);
//  - mono: no colour at all; a non-black background as reverse video and a
//    bright foreground as bold, so what stands out on the PC still does.
// Every form shows blink as SGR 5 (25 to end it), and names only the parts
// that change.
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/output/byte_sink.h"

namespace console {

enum class ColourFormKind { Vga24, Vga256, Ansi16, Ansi8, Mono };

class ColourForm {
 public:
  virtual ~ColourForm() = default;

  // The whole sequence from `from` (nothing: unknown, so everything is said
  // afresh) to `to`; only called when they differ. Nothing at all when the
  // two look the same in this form.
  virtual void Change(std::optional<std::uint8_t> from, std::uint8_t to, ByteSink& out) const = 0;

  // Whether a cell erased while `attribute` is in force shows a blank in
  // that attribute's colours (terminals erase in the background colour, but
  // not in blink or reverse video).
  virtual bool ErasesAs(std::uint8_t attribute) const;

  virtual ColourFormKind Kind() const = 0;

  static const ColourForm& Of(ColourFormKind kind);
};

// The names a person gives the forms ("vga24", "vga256", "ansi16", "ansi8",
// "mono"), and back.
std::string_view ColourFormName(ColourFormKind kind);
std::optional<ColourFormKind> ColourFormNamed(std::string_view name);

// Every form, in the order above.
inline constexpr ColourFormKind kColourForms[] = {ColourFormKind::Vga24, ColourFormKind::Vga256,
                                                  ColourFormKind::Ansi16, ColourFormKind::Ansi8,
                                                  ColourFormKind::Mono};

}  // namespace console
