/*
 * Turns a kind of colour form into the one shared object that writes its sequences, and into the
 * name a person types, and back.
 */
#include "console/output/colour_form.h"

#include <array>

#include "console/screen_cell.h"

namespace console {

// Each form's object lives in its own file.
const ColourForm& Vga24Colours();
const ColourForm& Vga256Colours();
const ColourForm& Ansi16Colours();
const ColourForm& Ansi8Colours();
const ColourForm& MonoColours();

namespace {
// The order must be that of ColourFormKind, because both name functions convert between index and
// kind by a cast.
constexpr std::array<std::string_view, 5> kNames = {"vga24", "vga256", "ansi16", "ansi8", "mono"};
}  // namespace

// The default for forms that show backgrounds as colours; Mono overrides it to refuse reverse
// video too.
bool ColourForm::ErasesAs(std::uint8_t attribute) const { return !BlinksIn(attribute); }

const ColourForm& ColourForm::Of(ColourFormKind kind) {
  switch (kind) {
    case ColourFormKind::Vga24: return Vga24Colours();
    case ColourFormKind::Vga256: return Vga256Colours();
    case ColourFormKind::Ansi8: return Ansi8Colours();
    case ColourFormKind::Mono: return MonoColours();
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case ColourFormKind::Ansi16: break;
  }
  return Ansi16Colours();
}

std::string_view ColourFormName(ColourFormKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

std::optional<ColourFormKind> ColourFormNamed(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<ColourFormKind>(i);
  }
  return std::nullopt;
}

}  // namespace console
