// No colour at all: what stands out on the PC stands out by the renditions
// every terminal has. A non-black background is reverse video, a bright
// foreground bold; blink stays blink. Everything else is the terminal's own
// default colours.
#include "console/output/colour_form.h"
#include "console/output/sgr_sequence.h"
#include "console/screen_cell.h"

namespace console {
namespace {

bool Reversed(std::uint8_t attribute) { return BackgroundOf(attribute) != 0; }
bool Bold(std::uint8_t attribute) { return ForegroundOf(attribute) >= 8; }

class Mono final : public ColourForm {
 public:
  void Change(std::optional<std::uint8_t> from, std::uint8_t to, ByteSink& out) const override {
    SgrSequence sgr(out);
    if (!from) {
      sgr.Add({0});
      if (Bold(to)) sgr.Add({1});
      if (Reversed(to)) sgr.Add({7});
      if (BlinksIn(to)) sgr.Add({5});
      return;
    }
    if (Bold(to) != Bold(*from)) sgr.Add({Bold(to) ? 1 : 22});
    if (Reversed(to) != Reversed(*from)) sgr.Add({Reversed(to) ? 7 : 27});
    if (BlinksIn(to) != BlinksIn(*from)) sgr.Add({BlinksIn(to) ? 5 : 25});
  }

  // An erase blanks in the default colours, without reverse video.
  bool ErasesAs(std::uint8_t attribute) const override { return !BlinksIn(attribute) && !Reversed(attribute); }

  ColourFormKind Kind() const override { return ColourFormKind::Mono; }
};

}  // namespace

const ColourForm& MonoColours() {
  static const Mono form;
  return form;
}

}  // namespace console
