#include "console/tty/mouse_report.h"

#include <algorithm>

#include "console/model/screen_model.h"

namespace console {
namespace {

constexpr int kButtonBits = 3;
constexpr int kRelease = 3;  // the X10 form's "released"
constexpr int kMotion = 32;
constexpr int kWheel = 64;
constexpr int kFurtherButtons = 128;
constexpr int kDefinedBits = 255;  // all of the above; a negative number has others

constexpr PointerKind kWheelSteps[] = {PointerKind::WheelUp, PointerKind::WheelDown, PointerKind::WheelLeft,
                                       PointerKind::WheelRight};

bool OnScreen(int row, int column) { return row >= 1 && row <= kRows && column >= 1 && column <= kColumns; }

// The nearest cell of the screen; an unknown place is beyond the far edge.
int Nearest(int value, int last) { return value < 1 ? last : std::min(value, last); }

}  // namespace

std::optional<PointerEvent> PointerFromReport(int button, bool released, int row, int column) {
  if ((button & ~kDefinedBits) != 0 || (button & (kMotion | kFurtherButtons)) != 0) return std::nullopt;
  if ((button & kWheel) != 0) {
    if (released) return std::nullopt;
    return PointerEvent{kWheelSteps[button & kButtonBits], Nearest(row, kRows), Nearest(column, kColumns)};
  }
  const int which = button & kButtonBits;
  if (which == kRelease) released = true;
  else if (which != 0) return std::nullopt;
  if (!OnScreen(row, column)) return std::nullopt;
  return PointerEvent{released ? PointerKind::Release : PointerKind::Press, row, column};
}

}  // namespace console
