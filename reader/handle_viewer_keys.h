#pragma once
// The viewer's keys: waits for keys and acts on them until one calls for a
// redraw or for leaving (state.leave). Keys that cannot move the page are
// taken and nothing is drawn. A wheel step up or down is three Up or Down
// keys, a step sideways one Left or Right; pointer presses are not taken.
#include "console/console.h"
#include "viewer_state.h"

namespace reader {

void HandleViewerKeys(console::Console& console, ViewerState& state);

}  // namespace reader
