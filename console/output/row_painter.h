#pragma once
// Painting one row: the cells that need it, left to right, over what the
// terminal shows. Between two cells that need paint the cursor either moves
// or the unchanged cells in between are written again, whichever sends
// fewer bytes; where the rest of the row is blanks of one steady colour,
// erase-to-end-of-line stands for them when that is shorter than painting
// them. Every choice is made by asking the encoder what each way costs, and
// the same code that paints a row tells what painting it would cost.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/output/byte_sink.h"
#include "console/output/terminal_encoder.h"
#include "console/screen_cell.h"

namespace console {

// How a cell of the row stands before painting.
enum class CellState : std::uint8_t {
  Same,   // the terminal shows the model's cell already
  Paint,  // it must be given the model's cell
  Keep,   // earlier output that the model leaves alone: never written over
};

struct RowToPaint {
  int row = 1;
  std::span<const ScreenCell, kColumns> cells;  // the model's
  std::array<CellState, kColumns> states{};
};

// Brings the terminal's row to the model's cells.
void PaintRow(const RowToPaint& row, TerminalEncoder& encoder, ByteSink& out);

// The bytes PaintRow would send from the encoder as it is.
std::size_t PaintCost(const RowToPaint& row, const TerminalEncoder& encoder);

// A floor under PaintCost from any cursor place: the glyphs of the cells
// that need paint and are not blank, which no erase can stand for. Far
// cheaper than PaintCost, for choices it already settles.
std::size_t PaintCostAtLeast(const RowToPaint& row, const TerminalEncoder& encoder);

// A ceiling over PaintCost from the encoder as it is: every cell that needs
// paint reached by the longest absolute move on the row, or by writing
// again the cells in between when they are in its colours, whichever is
// shorter, then its colours and its glyph. The painter takes another way (a
// shorter move, an erase) only where that is shorter still. Far cheaper
// than PaintCost too.
std::size_t PaintCostAtMost(const RowToPaint& row, const TerminalEncoder& encoder);

}  // namespace console
