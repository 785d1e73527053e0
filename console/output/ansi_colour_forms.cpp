// The two forms in the terminal's own palette: sixteen colours, and eight
// with bold for the bright foregrounds. The PC's order of colours turned
// into ANSI's: red and blue swap.
#include "console/output/colour_form.h"
#include "console/output/sgr_sequence.h"
#include "console/screen_cell.h"

namespace console {
namespace {

// Indexed by the three low bits of a PC colour: PC 1 (blue) gives 4, so SGR 34 as a foreground,
// and PC 4 (red) gives 1, so 31.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// With `from` unknown, only 5 may be needed: the caller has already sent 0, which ends blink. It
// must therefore come after that reset.
void ChangeBlink(std::optional<std::uint8_t> from, std::uint8_t to, SgrSequence& sgr) {
  if (BlinksIn(to) && (!from || !BlinksIn(*from))) sgr.Add({5});
  if (!BlinksIn(to) && from && BlinksIn(*from)) sgr.Add({25});
}

class Ansi16 final : public ColourForm {
 public:
  void Change(std::optional<std::uint8_t> from, std::uint8_t to, ByteSink& out) const override {
    SgrSequence sgr(out);
    const int foreground = ForegroundOf(to);
    const int background = BackgroundOf(to);
    // The reset has to come first, since it would cancel whatever stood before it.
    if (!from) sgr.Add({0});
    // A bright foreground keeps its place in the palette but counts from 90: colour 12 is 90 +
    // kAnsiColour[4], or 91.
    if (!from || foreground != ForegroundOf(*from)) sgr.Add({(foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]});
    if (!from || background != BackgroundOf(*from)) sgr.Add({40 + kAnsiColour[background]});
    ChangeBlink(from, to, sgr);
  }
  ColourFormKind Kind() const override { return ColourFormKind::Ansi16; }
};

class Ansi8 final : public ColourForm {
 public:
  void Change(std::optional<std::uint8_t> from, std::uint8_t to, ByteSink& out) const override {
    SgrSequence sgr(out);
    const bool bold = ForegroundOf(to) >= 8;
    const int foreground = ForegroundOf(to) & 7;
    const int background = BackgroundOf(to);
    if (!from) sgr.Add({0});
    const bool wasBold = from && ForegroundOf(*from) >= 8;
    if (bold && !wasBold) sgr.Add({1});
    if (!bold && wasBold) sgr.Add({22});
    // Brightness is left out of the comparison because bold carries it: going from 4 to 12 sends 1
    // alone, not 31 again.
    if (!from || foreground != (ForegroundOf(*from) & 7)) sgr.Add({30 + kAnsiColour[foreground]});
    if (!from || background != BackgroundOf(*from)) sgr.Add({40 + kAnsiColour[background]});
    ChangeBlink(from, to, sgr);
  }
  ColourFormKind Kind() const override { return ColourFormKind::Ansi8; }
};

}  // namespace

const ColourForm& Ansi16Colours() {
  static const Ansi16 form;
  return form;
}

const ColourForm& Ansi8Colours() {
  static const Ansi8 form;
  return form;
}

}  // namespace console
