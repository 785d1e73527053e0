#include "handle_viewer_keys.h"

#include <string>
#include <string_view>

#include "console/key_codes.h"

// The limits are deliberately uneven: Down and End stop with TopLine at
// LineCount - 21, while PgDn may go as far as LineCount itself (the only way
// the last line of a long article reaches the screen). When PgDn overshoots
// it sets TopLine to LineCount - 21 but does not redraw; the next key that
// redraws starts from there.
// A wheel step is the keys it stands for, each under its own rules: three
// Up or Down keys, one Left or Right. The page is drawn once for the step,
// when any of them would have drawn it.

namespace reader {
namespace {

using namespace console::key;

std::int16_t Line(int value) { return static_cast<std::int16_t>(value); }

// True when the key ends this step (redraw or leave).
bool ActOnKey(std::string_view key, ViewerState& state) {
  if (key == kEnter || key == kEsc) {
    state.leave = true;
    return true;
  }
  if (key == kUp) {
    if (state.topLine - 1 < 1) return false;
    state.topLine = Line(state.topLine - 1);
    return true;
  }
  if (key == kDown) {
    if (state.topLine + 1 + kArticleRows > state.lineCount) return false;
    state.topLine = Line(state.topLine + 1);
    return true;
  }
  if (key == kRight) {
    ++state.firstColumn;
    return true;
  }
  if (key == kLeft) {
    if (state.firstColumn - 1 < 1) return false;
    --state.firstColumn;
    return true;
  }
  if (key == kPageUp) {
    state.topLine = Line(state.topLine - kArticleRows < 1 ? 1 : state.topLine - kArticleRows);
    return true;
  }
  if (key == kPageDown) {
    if (state.topLine + kArticleRows <= state.lineCount) {
      state.topLine = Line(state.topLine + kArticleRows);
      return true;
    }
    const int fallback = state.lineCount - kArticleRows;
    state.topLine = Line(fallback < 1 ? 1 : fallback);
    return false;
  }
  if (key == kHome) {
    state.topLine = 1;
    return true;
  }
  if (key == kEnd) {
    const int last = state.lineCount - kArticleRows;
    if (last < 1) {
      state.topLine = 1;
      return false;
    }
    state.topLine = Line(last);
    return true;
  }
  return false;
}

constexpr int kWheelLines = 3;

bool ActOnWheelStep(console::PointerKind step, ViewerState& state) {
  using enum console::PointerKind;
  std::string_view key;
  int times = 1;
  switch (step) {
    case WheelUp: key = kUp, times = kWheelLines; break;
    case WheelDown: key = kDown, times = kWheelLines; break;
    case WheelLeft: key = kLeft; break;
    case WheelRight: key = kRight; break;
    case Press:
    case Release: return false;
  }
  bool redraw = false;
  for (int i = 0; i < times; ++i) redraw = ActOnKey(key, state) || redraw;
  return redraw;
}

}  // namespace

void HandleViewerKeys(console::Console& console, ViewerState& state) {
  for (;;) {
    const console::ConsoleInput input = console.WaitInput(console::pointer::kWheel);
    if (input.pointer ? ActOnWheelStep(input.pointer->kind, state) : ActOnKey(input.key, state)) return;
  }
}

}  // namespace reader
