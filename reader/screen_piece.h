#pragma once
// One piece of a fixed screen: a text written at a place in given colours.
#include <string>
#include <string_view>

#include "console/console.h"

namespace reader {

// Code-page-437 characters the fixed screens draw with.
inline constexpr char kHorizontalLine = static_cast<char>(196);
inline constexpr char kVerticalLine = static_cast<char>(179);
inline constexpr char kCornerTopLeft = static_cast<char>(218);
inline constexpr char kCornerTopRight = static_cast<char>(191);
inline constexpr char kCornerBottomLeft = static_cast<char>(192);
inline constexpr char kCornerBottomRight = static_cast<char>(217);

inline std::string Repeated(char character, int count) {
  return std::string(static_cast<std::size_t>(count), character);
}

// Sets the colours only when they differ from the current ones, then moves
// the cursor to (row, column) and writes the text there.
void WritePiece(console::Console& console, int row, int column, std::string_view text, int foreground,
                int background);

}  // namespace reader
