#include "console/output/colour_form.h"

#include "console/screen_cell.h"

namespace console {
namespace {

constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour -> ANSI (red and blue swap)

class SixteenColours final : public ColourForm {
 public:
  void Change(std::optional<std::uint8_t> from, std::uint8_t to, ByteSink& out) const override {
    bool first = true;
    auto add = [&](int parameter) {
      if (!first) out.Put(';');
      first = false;
      out.PutNumber(parameter);
    };
    const int foreground = ForegroundOf(to);
    const int background = BackgroundOf(to);
    out.Put("\x1b[");
    if (!from) add(0);
    if (!from || foreground != ForegroundOf(*from)) add((foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]);
    if (!from || background != BackgroundOf(*from)) add(40 + kAnsiColour[background]);
    if (BlinksIn(to) && (!from || !BlinksIn(*from))) add(5);
    if (!BlinksIn(to) && from && BlinksIn(*from)) add(25);
    out.Put('m');
  }
};

}  // namespace

const ColourForm& ColourForm::Sixteen() {
  static const SixteenColours form;
  return form;
}

}  // namespace console
