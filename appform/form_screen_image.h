#pragma once
// The membership form picture, as constant data in its stored layout: a
// 6-byte header (width 80, height 25, cell-data size 4000; little-endian
// 16-bit numbers) followed by 2000 cells of two bytes each, character then
// attribute, row by row. The program hands only the cells to the console.
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/screen_cell.h"

namespace appform {

inline constexpr std::size_t kFormHeaderSize = 6;
inline constexpr std::size_t kFormCellDataSize = console::kCellCount * 2;  // 4000
inline constexpr std::size_t kFormImageSize = kFormHeaderSize + kFormCellDataSize;  // 4006

// The stored picture, byte for byte.
extern const std::array<std::uint8_t, kFormImageSize> FormScreenImage;

// The 2000 cells found at offset 6 of `FormScreenImage`, ready for
// LoadScreenImage.
std::array<console::ScreenCell, console::kCellCount> FormScreenCells();

}  // namespace appform
