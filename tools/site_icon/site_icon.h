#pragma once
// The site's icon, for a phone's home screen and the browser's tab: the
// letters "KM" (Kelvo Magazine) drawn from the VGA font atlas, each pixel
// of the 16 x 16 pair enlarged to a square of whole pixels, in yellow on the
// VGA's blue, centred on a square of the icon's size with a margin of at
// least an eighth of it on every side.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/font_atlas/font_atlas.h"

namespace site_icon {

inline constexpr std::string_view kLetters = "KM";
inline constexpr std::uint32_t kBackground = 0x0000AA;  // VGA colour 1, blue
inline constexpr std::uint32_t kForeground = 0xFFFF55;  // VGA colour 14, yellow

struct Picture {
  int size = 0;                     // width and height in pixels
  std::vector<std::uint8_t> rgb;    // size x size pixels, row by row, 3 bytes each
  std::uint32_t At(int x, int y) const;
};

// The icon of `size` pixels (at least 32), from `atlas`.
Picture MakeIcon(const font_atlas::Atlas& atlas, int size);

}  // namespace site_icon
