#pragma once
// One character cell of the PC colour text screen, and the colour arithmetic.
#include <cstdint>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellCount = kColumns * kRows;

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
struct ScreenCell {
  std::uint8_t character = 32;
  std::uint8_t attribute = 7;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

inline constexpr int CellIndex(int row, int column) { return (row - 1) * kColumns + (column - 1); }

// Foreground 0-31 (16-31 blink), background 0-15 (only mod 8 shows).
inline constexpr std::uint8_t AttributeFor(int foreground, int background) {
  return static_cast<std::uint8_t>((background % 8) * 16 + (foreground % 16) + (foreground >= 16 ? 128 : 0));
}

inline constexpr int ForegroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
inline constexpr int BackgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
inline constexpr bool BlinksIn(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

}  // namespace console
