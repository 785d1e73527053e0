// The two forms that show the VGA card's own colours whatever the
// terminal's palette: exact in 24-bit colour, nearest in 256.
#include <array>

#include "console/output/colour_form.h"
#include "console/output/sgr_sequence.h"
#include "console/output/vga_palette.h"
#include "console/screen_cell.h"

namespace console {
namespace {

// Foreground (38) or background (48) `colour`, in the form's terms.
using ColourParameters = void (*)(int selector, int colour, SgrSequence& sgr);

// Adds the table's red, green and blue as they are: foreground 6 gives the parameters 38, 2, 170,
// 85, 0.
void TrueColour(int selector, int colour, SgrSequence& sgr) {
  const Rgb rgb = kVgaPalette[static_cast<std::size_t>(colour)];
  sgr.Add({selector, 2, rgb.red, rgb.green, rgb.blue});
}

void ExtendedEntry(int selector, int colour, SgrSequence& sgr) {
  // The palette search runs once, on the first call; later calls only index the table. Its entries
  // are all 16 or above, so none depends on what a terminal shows for 0-15.
  static const std::array<int, 16> entries = [] {
    std::array<int, 16> nearest{};
    for (int pc = 0; pc < 16; ++pc) nearest[static_cast<std::size_t>(pc)] = NearestExtendedEntry(pc);
    return nearest;
  }();
  sgr.Add({selector, 5, entries[static_cast<std::size_t>(colour)]});
}

template <ColourParameters Parameters, ColourFormKind FormKind>
class VgaColours final : public ColourForm {
 public:
  // Adds parameters just for what differs: 0x07 to 0x1E sets both colours, 0x87 to 0x07 adds 25
  // alone.
  void Change(std::optional<std::uint8_t> from, std::uint8_t to, ByteSink& out) const override {
    SgrSequence sgr(out);
    // With nothing known, the reset has to come first, since it would undo colours set before it.
    // It also ends blinking, so 25 is needed only when `from` is known to blink.
    if (!from) sgr.Add({0});
    if (!from || ForegroundOf(to) != ForegroundOf(*from)) Parameters(38, ForegroundOf(to), sgr);
    if (!from || BackgroundOf(to) != BackgroundOf(*from)) Parameters(48, BackgroundOf(to), sgr);
    if (BlinksIn(to) && (!from || !BlinksIn(*from))) sgr.Add({5});
    if (!BlinksIn(to) && from && BlinksIn(*from)) sgr.Add({25});
  }
  ColourFormKind Kind() const override { return FormKind; }
};

}  // namespace

const ColourForm& Vga24Colours() {
  static const VgaColours<TrueColour, ColourFormKind::Vga24> form;
  return form;
}

const ColourForm& Vga256Colours() {
  static const VgaColours<ExtendedEntry, ColourFormKind::Vga256> form;
  return form;
}

}  // namespace console
