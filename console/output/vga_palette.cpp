/*
 * Computes the fixed colours of the 256-colour palette and searches them for the entry closest to
 * a VGA colour.
 */
#include "console/output/vga_palette.h"

namespace console {
namespace {

constexpr std::array<std::uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The bytes widen to int, so differences may be negative. The root is left out because only the
// order of distances matters.
int DistanceSquared(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

}  // namespace

Rgb ExtendedPaletteColour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kCubeLevels[static_cast<std::size_t>(cube / 36)], kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
          kCubeLevels[static_cast<std::size_t>(cube % 6)]};
}

// Colour 6 (170, 85, 0) gives 130, the cube's (175, 95, 0), at squared distance 125. On a tie the
// lower index stays.
int NearestExtendedEntry(int pcColour) {
  const Rgb wanted = kVgaPalette[static_cast<std::size_t>(pcColour)];
  int best = 16;
  for (int index = 17; index < 256; ++index) {
    if (DistanceSquared(ExtendedPaletteColour(index), wanted) < DistanceSquared(ExtendedPaletteColour(best), wanted)) {
      best = index;
    }
  }
  return best;
}

}  // namespace console
