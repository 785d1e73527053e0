#pragma once
// How the terminal is told a cell's colours: the select-graphic-rendition
// sequence that takes it from the colours in force to a cell's attribute.
// Today's one form is the sixteen ANSI colours (foreground SGR 30-37 and
// 90-97, background 40-47, blink 5 and 25), the PC's order turned into
// ANSI's (red and blue swap); a terminal that shows colours otherwise gets
// a form of its own.
#include <cstdint>
#include <optional>

#include "console/output/byte_sink.h"

namespace console {

class ColourForm {
 public:
  virtual ~ColourForm() = default;

  // The whole sequence from `from` (nothing: unknown, so everything is said
  // afresh) to `to`; only called when they differ.
  virtual void Change(std::optional<std::uint8_t> from, std::uint8_t to, ByteSink& out) const = 0;

  // The sixteen ANSI colours, naming only the parts that change.
  static const ColourForm& Sixteen();
};

}  // namespace console
