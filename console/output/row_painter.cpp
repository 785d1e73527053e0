#include "console/output/row_painter.h"

#include <algorithm>
#include <optional>

#include "console/output/cell_states.h"

namespace console {
namespace {

bool LooksBlank(std::uint8_t character) { return character == 32 || character == 0; }

class RowPainter {
 public:
  RowPainter(const RowToPaint& row, TerminalEncoder& encoder, ByteSink& out)
      : row_(row), encoder_(encoder), out_(out) {}

  // Paints the cells from `first` on; `mayErase`: erase-to-end-of-line may
  // stand for a blank end of the row.
  void PaintFrom(int first, bool mayErase) {
    const int blankTail = mayErase ? BlankTail() : kColumns + 1;
    bool eraseWeighed = false;
    const PaintColumns toPaint(row_.states);
    for (int column = toPaint.NextFrom(first); column <= kColumns; column = toPaint.NextFrom(column + 1)) {
      if (column >= blankTail && !eraseWeighed) {
        PutHeld();
        eraseWeighed = true;
        if (EraseIsShorter(column)) {
          encoder_.MoveTo(row_.row, column, out_);
          encoder_.EraseToEndOfRow(Cell(kColumns).attribute, out_);
          return;
        }
      }
      if (!CursorOn(column) && !RewriteCheaplyUpTo(column)) {
        PutHeld();
        PaintCell(column);
        continue;
      }
      // The cursor is on the cell (once the cells held are put): it and the
      // cells right after it that need paint go in as one run, as far as the
      // erase may begin.
      const int last = eraseWeighed ? toPaint.RunEnd(column) : std::min(toPaint.RunEnd(column), blankTail - 1);
      Hold(column, last);
      column = last;
    }
    PutHeld();
  }

 private:
  // Cells to be put in one go, from where the cursor is: what would be put
  // cell run after cell run goes out as one run, the same bytes. Until then
  // the cursor and the colours in force are as the held cells will leave
  // them.
  bool Holding() const { return heldFirst_ != 0; }
  void Hold(int first, int last) {
    if (!Holding()) heldFirst_ = first;
    heldLast_ = last;
  }
  void PutHeld() {
    if (!Holding()) return;
    const auto start = static_cast<std::size_t>(heldFirst_ - 1);
    encoder_.PutCells(row_.cells.subspan(start, static_cast<std::size_t>(heldLast_ - heldFirst_ + 1)), out_);
    heldFirst_ = 0;
  }

  bool CursorOn(int column) const {
    if (Holding()) return heldLast_ + 1 == column;
    return encoder_.CursorRow() == row_.row && encoder_.CursorColumn() == column;
  }

  CellState State(int column) const { return row_.states[static_cast<std::size_t>(column - 1)]; }
  ScreenCell Cell(int column) const { return row_.cells[static_cast<std::size_t>(column - 1)]; }

  // Where PaintCell would write the cells between the cursor and `column`
  // again without pricing the move (RewritingIsShorter), they are held.
  bool RewriteCheaplyUpTo(int column) {
    int from = 0;
    std::optional<std::uint8_t> inForce;
    if (Holding()) {
      from = heldLast_ < kColumns ? heldLast_ + 1 : 0;
      inForce = Cell(heldLast_).attribute;
    } else if (encoder_.CursorRow() == row_.row) {
      from = encoder_.CursorColumn();
      inForce = encoder_.Attribute();
    }
    if (from == 0 || from >= column || !inForce) return false;
    std::size_t between = 0;
    for (int c = from; c < column; ++c) {
      if (State(c) == CellState::Keep || Cell(c).attribute != *inForce) return false;
      between += encoder_.GlyphLength(Cell(c).character);
    }
    if (between > shortestForwardMove_) return false;
    Hold(from, column - 1);
    return true;
  }

  // The first column of the blanks that end the row in one attribute the
  // form erases in, with no earlier output among them; 81 when the row does
  // not end so.
  int BlankTail() const {
    const ScreenCell last = Cell(kColumns);
    if (!LooksBlank(last.character) || !encoder_.ErasesAs(last.attribute)) return kColumns + 1;
    return BlanksFrom(row_.cells, row_.states, last.attribute);
  }

  // Painting the rest costs at least its glyphs; only when that does not
  // already decide it is the painting priced in full.
  bool EraseIsShorter(int column) const {
    const std::uint8_t attribute = Cell(kColumns).attribute;
    const std::size_t erase = encoder_.Cost([&](TerminalEncoder& encoder, ByteSink& out) {
      encoder.MoveTo(row_.row, column, out);
      encoder.EraseToEndOfRow(attribute, out);
    });
    std::size_t glyphs = 0;
    for (int c = column; c <= kColumns; ++c) {
      if (State(c) == CellState::Paint) glyphs += encoder_.GlyphLength(Cell(c).character);
    }
    if (erase < glyphs) return true;
    const std::size_t paint = encoder_.Cost([&](TerminalEncoder& encoder, ByteSink& out) {
      RowPainter(row_, encoder, out).PaintFrom(column, false);
    });
    return erase < paint;
  }

  // The cell at `column`, reached by a move or by writing again the
  // unchanged cells between the cursor and it.
  void PaintCell(int column) {
    const ScreenCell cell = Cell(column);
    const int from = encoder_.CursorRow() == row_.row ? encoder_.CursorColumn() : 0;
    if (from != 0 && from < column && RewritingIsShorter(from, column)) {
      const auto start = static_cast<std::size_t>(from - 1);
      encoder_.PutCells(row_.cells.subspan(start, static_cast<std::size_t>(column - from)), out_);
    }
    encoder_.MoveTo(row_.row, column, out_);
    encoder_.PutCell(cell, out_);
  }

  // Rewriting the cells from `from` and the cell at `column` against moving
  // there and writing the cell: shorter or as short wins. Both write the
  // cell, so when the cells between are in the colours in force, only their
  // glyphs stand against the move; a move forward is never shorter than
  // ShortestForwardMove.
  bool RewritingIsShorter(int from, int column) const {
    if (const std::optional<std::uint8_t> inForce = encoder_.Attribute()) {
      std::size_t between = 0;
      int c = from;
      for (; c < column && Cell(c).attribute == *inForce; ++c) {
        if (State(c) == CellState::Keep) return false;
        between += encoder_.GlyphLength(Cell(c).character);
      }
      if (c == column) {
        return between <= TerminalEncoder::ShortestForwardMove() || between <= encoder_.MoveCost(row_.row, column);
      }
    }
    return RewritingIsShorterCounted(from, column);
  }

  // The same, counted: the rewrite only as far as it can still win. A move
  // writes at least one byte before the cell, so a rewrite within one byte
  // of writing the cell alone wins without the move being priced.
  bool RewritingIsShorterCounted(int from, int column) const {
    const ScreenCell cell = Cell(column);
    auto put = [cell](TerminalEncoder& encoder, ByteSink& out) { encoder.PutCell(cell, out); };
    std::size_t limit = encoder_.Cost(put) + 1;
    bool moveKnown = false;
    TerminalEncoder scratch = encoder_;
    ByteSink rewrite;
    for (int c = from; c <= column; ++c) {
      if (State(c) == CellState::Keep) return false;
      scratch.PutCell(Cell(c), rewrite);
      if (rewrite.Count() > limit && !moveKnown) {
        limit = encoder_.Cost([&](TerminalEncoder& encoder, ByteSink& out) {
          encoder.MoveTo(row_.row, column, out);
          encoder.PutCell(cell, out);
        });
        moveKnown = true;
      }
      if (rewrite.Count() > limit) return false;
    }
    return true;
  }

  const RowToPaint& row_;
  TerminalEncoder& encoder_;
  ByteSink& out_;
  int heldFirst_ = 0;  // 0: none held
  int heldLast_ = 0;
  const std::size_t shortestForwardMove_ = TerminalEncoder::ShortestForwardMove();
};

}  // namespace

void PaintRow(const RowToPaint& row, TerminalEncoder& encoder, ByteSink& out) {
  RowPainter(row, encoder, out).PaintFrom(1, true);
}

std::size_t PaintCost(const RowToPaint& row, const TerminalEncoder& encoder) {
  return encoder.Cost([&row](TerminalEncoder& scratch, ByteSink& out) { PaintRow(row, scratch, out); });
}

std::size_t PaintCostAtLeast(const RowToPaint& row, const TerminalEncoder& encoder) {
  std::size_t glyphs = 0;
  for (std::size_t column = 0; column < kColumns; ++column) {
    const std::uint8_t character = row.cells[column].character;
    if (row.states[column] == CellState::Paint && !LooksBlank(character)) glyphs += encoder.GlyphLength(character);
  }
  return glyphs;
}

namespace {

// PaintCostAtMost, worked out in one pass over the cells from the first to
// the last that need paint, for the usual row: they are all in one
// attribute, none is kept, and the cursor is not on the row before the
// first. Every gap between cells to paint is then written again or jumped,
// whichever is shorter; nothing when the row is not of that kind.
std::optional<std::size_t> UniformPaintCostAtMost(const RowToPaint& row, const TerminalEncoder& encoder,
                                                  std::size_t longestMove) {
  const PaintColumns toPaint(row.states);
  const int first = toPaint.NextFrom(1);
  if (first > kColumns) return std::size_t{0};
  const int last = toPaint.Last();
  const int cursor = encoder.CursorRow() == row.row ? encoder.CursorColumn() : 0;
  if (cursor != 0 && cursor < first) return std::nullopt;
  const std::uint8_t attribute = row.cells[static_cast<std::size_t>(first - 1)].attribute;
  std::size_t bytes = cursor == first ? 0 : longestMove;
  if (encoder.PrintableAsciiAsItself() && OneColourAscii(row.cells, row.states, first, last, attribute)) {
    // A byte a cell: the runs to paint and the gaps between them are counted.
    for (int column = first; column <= last;) {
      const int runEnd = toPaint.RunEnd(column);
      bytes += static_cast<std::size_t>(runEnd - column + 1);
      const int next = toPaint.NextFrom(runEnd + 1);
      if (next <= last) bytes += std::min(static_cast<std::size_t>(next - runEnd - 1), longestMove);
      column = next;
    }
  } else {
    std::size_t gap = 0;  // glyphs of the cells since the last to paint
    for (int column = first; column <= last; ++column) {
      const auto c = static_cast<std::size_t>(column - 1);
      const ScreenCell cell = row.cells[c];
      if (cell.attribute != attribute || row.states[c] == CellState::Keep) return std::nullopt;
      const std::size_t glyph = encoder.GlyphLength(cell.character);
      if (row.states[c] != CellState::Paint) {
        gap += glyph;
        continue;
      }
      bytes += std::min(gap, longestMove) + glyph;
      gap = 0;
    }
  }
  if (encoder.Attribute() != attribute) {
    TerminalEncoder colours = encoder;
    ByteSink change;
    colours.SetAttribute(attribute, change);
    bytes += change.Count();
  }
  return bytes;
}

}  // namespace

std::size_t PaintCostAtMost(const RowToPaint& row, const TerminalEncoder& encoder) {
  ByteSink longestMove;  // no absolute move on the row is longer than to its last column
  TerminalEncoder::CursorTo(row.row, kColumns, longestMove);
  if (const std::optional<std::size_t> uniform = UniformPaintCostAtMost(row, encoder, longestMove.Count())) {
    return *uniform;
  }
  TerminalEncoder colours = encoder;  // follows the colours the cells ask for
  ByteSink colourChanges;
  std::size_t movesAndGlyphs = 0;
  int cursor = encoder.CursorRow() == row.row ? encoder.CursorColumn() : 0;
  for (int column = 1; column <= kColumns; ++column) {
    const auto c = static_cast<std::size_t>(column - 1);
    if (row.states[c] != CellState::Paint) continue;
    const ScreenCell cell = row.cells[c];
    if (cursor != column) {
      std::size_t way = longestMove.Count();
      // Writing the cells in between again, when they are in the colours
      // in force, is a way the painter weighs too.
      bool rewritable = cursor != 0 && cursor < column && colours.Attribute() == cell.attribute;
      std::size_t rewrite = 0;
      for (int between = cursor; rewritable && between < column; ++between) {
        const auto b = static_cast<std::size_t>(between - 1);
        rewritable = row.states[b] != CellState::Keep && row.cells[b].attribute == cell.attribute;
        rewrite += encoder.GlyphLength(row.cells[b].character);
      }
      if (rewritable) way = std::min(way, rewrite);
      movesAndGlyphs += way;
    }
    if (colours.Attribute() != cell.attribute) colours.SetAttribute(cell.attribute, colourChanges);
    movesAndGlyphs += encoder.GlyphLength(cell.character);
    cursor = column < kColumns ? column + 1 : 0;
  }
  return colourChanges.Count() + movesAndGlyphs;
}

}  // namespace console
