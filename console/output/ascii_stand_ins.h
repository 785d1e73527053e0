#pragma once
// The one ASCII character that stands in for each code-page-437 glyph on a
// terminal whose character set lacks it: box lines as - | +, blocks as #,
// shades as :, letters without their accents, arrows as > < ^ v, the rest as
// near in shape as ASCII allows. Codes 32-126 stand for themselves.
#include <cstdint>

namespace console {

char AsciiStandIn(std::uint8_t code);

}  // namespace console
