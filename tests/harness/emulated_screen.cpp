#include "emulated_screen.h"

#include <cstdio>
#include <stdexcept>

#include "console/cp437.h"

namespace harness {

int PcColourFromAnsi(int ansiIndex) {
  const int red = (ansiIndex & 1) << 2;
  const int blue = (ansiIndex & 4) >> 2;
  return (ansiIndex & ~5) | red | blue;
}

ScreenSnapshot::ScreenSnapshot(int rows, int columns, console::ColourFormKind colours)
    : rows_(rows), columns_(columns), colours_(colours), cells_(static_cast<std::size_t>(rows * columns)) {}

const EmulatedCell& ScreenSnapshot::At(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " + std::to_string(column));
  }
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

EmulatedCell& ScreenSnapshot::At(int row, int column) {
  return const_cast<EmulatedCell&>(static_cast<const ScreenSnapshot&>(*this).At(row, column));
}

std::optional<std::uint8_t> ScreenSnapshot::Attribute(int row, int column) const {
  const EmulatedCell& cell = At(row, column);
  if (cell.foreground < 0 || cell.foreground > 15 || cell.background < 0 || cell.background > 7) return std::nullopt;
  return static_cast<std::uint8_t>(cell.background * 16 + cell.foreground + (cell.blink ? 128 : 0));
}

std::string ScreenSnapshot::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) console::AppendUtf8(At(row, column).glyph, text);
  return text;
}

bool ScreenSnapshot::RowContains(int row, std::string_view text) const {
  return RowText(row).find(text) != std::string::npos;
}

std::string ScreenSnapshot::Dump() const {
  constexpr int kDumpRows = 25;
  constexpr int kDumpColumns = 80;
  if (rows_ < kDumpRows || columns_ < kDumpColumns) throw std::logic_error("screen smaller than 80 x 25");
  std::string glyphs;
  std::string attributes;
  char hex[3];
  for (int row = 1; row <= kDumpRows; ++row) {
    for (int column = 1; column <= kDumpColumns; ++column) {
      console::AppendUtf8(At(row, column).glyph, glyphs);
      const auto attribute = Attribute(row, column);
      if (attribute) {
        std::snprintf(hex, sizeof hex, "%02X", *attribute);
        attributes += hex;
      } else {
        attributes += "??";
      }
    }
    glyphs += "\n";
    attributes += "\n";
  }
  return glyphs + "--\n" + attributes;
}

std::string ScreenSnapshot::Codes(int row, int first, int count) const {
  std::string text;
  for (int column = first; column < first + count; ++column) {
    const auto code = At(row, column).code;
    text.push_back(code ? static_cast<char>(*code) : '?');
  }
  return text;
}

int ScreenSnapshot::FirstColumnNotIn(int row, int first, int count, std::uint8_t attribute) const {
  for (int column = first; column < first + count; ++column) {
    if (Attribute(row, column) != attribute) return column;
  }
  return 0;
}

}  // namespace harness
