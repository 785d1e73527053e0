#pragma once
// The PC's sixteen text colours as the VGA card drew them: the one colour
// table of the console, in the PC's order (0 black ... 15 white).
#include <array>
#include <cstdint>

namespace console {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr std::array<Rgb, 16> kVgaPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The colour of entry `index` (16-255) of the 256-colour palette: the
// 6 x 6 x 6 cube from 16, the grey ramp from 232. As xterm and its heirs
// define them; entries 0-15 are each terminal's own and have no fixed colour.
Rgb ExtendedPaletteColour(int index);

// The cube or grey entry nearest to a PC colour (0-15), by distance in RGB.
int NearestExtendedEntry(int pcColour);

}  // namespace console
