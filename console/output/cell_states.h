#pragma once
// Which cells of a row need paint, over a row the terminal shows whole or
// over a row that came in blank, worked out eight cells at a time; and a
// cheap floor under what painting them costs. The painter's other cases
// (earlier output, unknown cells) are the screen writer's.
#include <array>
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

// A floor under PaintCost of `cells` over `shown` (MarkOverShown): a byte for
// each cell to paint that is not blank, as no glyph takes less and no erase
// stands for those. Cheaper than PaintCostAtLeast, and the same where every
// such glyph takes one byte.
std::size_t GlyphsToPaintOverShown(RowCells cells, RowCells shown);

}  // namespace console
