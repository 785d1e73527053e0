#pragma once
// Which cells of a row need paint, over a row the terminal shows whole or
// over a row that came in blank, worked out eight cells at a time; and a
// cheap floor under what painting them costs. The painter's other cases
// (earlier output, unknown cells) are the screen writer's.
#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>

#include "console/output/row_painter.h"
#include "console/screen_cell.h"

namespace console {

using RowCells = std::span<const ScreenCell, kColumns>;

// Same where `cells` and `shown` are equal, Paint elsewhere.
void MarkOverShown(RowCells cells, RowCells shown, std::array<CellState, kColumns>& states);

// Same where a cell equals `blank`, Paint elsewhere (everywhere without one:
// the row that came in is not known).
void MarkOverBlank(RowCells cells, std::optional<ScreenCell> blank, std::array<CellState, kColumns>& states);

// The columns whose cells are to be painted, as bits: column c is bit c - 1
// of the 80, for walking from one to the next without looking at the rest.
class PaintColumns {
 public:
  explicit PaintColumns(const std::array<CellState, kColumns>& states);
  // The first column from `column` on to paint; 81 when there is none.
  int NextFrom(int column) const { return Next(column, low_, high_); }
  // The last column of the run of columns to paint that `column` is in.
  int RunEnd(int column) const { return Next(column, ~low_, ~high_ & kHighColumns) - 1; }
  // The last column to paint; 0 when there is none.
  int Last() const {
    if (high_ != 0) return 64 + 64 - std::countl_zero(high_);
    return low_ != 0 ? 64 - std::countl_zero(low_) : 0;
  }

 private:
  static constexpr std::uint64_t kHighColumns = (std::uint64_t{1} << (kColumns - 64)) - 1;
  static int Next(int column, std::uint64_t low, std::uint64_t high) {
    if (column <= 64) {
      const std::uint64_t rest = low >> (column - 1);
      if (rest != 0) return column + std::countr_zero(rest);
      column = 65;
    }
    if (column > kColumns) return kColumns + 1;
    const std::uint64_t rest = high >> (column - 65);
    return rest != 0 ? column + std::countr_zero(rest) : kColumns + 1;
  }
  std::uint64_t low_ = 0;   // columns 1-64
  std::uint64_t high_ = 0;  // columns 65-80
};

// Whether the cells of columns `first` to `last` are all in `attribute`,
// none of them is kept, and their characters are printable ASCII (32-126).
bool OneColourAscii(RowCells cells, const std::array<CellState, kColumns>& states, int first, int last,
                    std::uint8_t attribute);

// The first column of the blanks (32 or 0) in `attribute`, none kept, that
// end the row; 81 when its last cell is none of them.
int BlanksFrom(RowCells cells, const std::array<CellState, kColumns>& states, std::uint8_t attribute);

// When the eight cells at `cells` are printable ASCII in `attribute`, their
// characters into the eight bytes at `out`; whether they were.
bool EightAsciiCharacters(const ScreenCell* cells, std::uint8_t attribute, char* out);

// A floor under PaintCost of `cells` over `shown` (MarkOverShown): a byte for
// each cell to paint that is not blank, as no glyph takes less and no erase
// stands for those. Cheaper than PaintCostAtLeast, and the same where every
// such glyph takes one byte.
std::size_t GlyphsToPaintOverShown(RowCells cells, RowCells shown);

}  // namespace console
