#pragma once
// Pictures of a console screen for documents: a ScreenModel rendered as an
// SVG image of the 80 x 25 text screen in the sixteen PC colours.
#include <string>

#include "console/model/screen_model.h"

namespace screen_svg {

inline constexpr int kCellWidth = 9;    // pixels, as the PC's 9 x 16 text cells
inline constexpr int kCellHeight = 16;

// The PC colour `colour` (0-15) as "#RRGGBB".
std::string PcColour(int colour);

// The whole screen: backgrounds, glyphs (block elements and box lines drawn
// as shapes so they join up in any font, other glyphs as UTF-8 text),
// blinking cells animated, and the cursor when it is visible.
std::string RenderScreenSvg(const console::ScreenModel& model);

}  // namespace screen_svg
