// Which cells need paint, worked out eight or sixteen cells at a time, must
// say what a cell-by-cell reading of the same row says: on rows of text,
// blanks (32 and 0), colours and kept cells mixed as screens mix them.
#include "console/output/cell_states.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace console {
namespace {

struct Row {
  std::array<ScreenCell, kColumns> cells{};
  std::array<ScreenCell, kColumns> shown{};
  std::array<CellState, kColumns> states{};
};

// Runs of a few kinds of cells, so that every run boundary falls anywhere in
// a block of eight or sixteen.
Row RandomRow(std::mt19937& random) {
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Row row;
  const std::uint8_t attribute = static_cast<std::uint8_t>(number(0, 1) == 0 ? 0x07 : number(0, 255));
  for (std::size_t c = 0; c < kColumns;) {
    const int kind = number(0, 5);
    const auto length = static_cast<std::size_t>(number(1, 12));
    for (std::size_t i = 0; i < length && c < kColumns; ++i, ++c) {
      ScreenCell cell{static_cast<std::uint8_t>(number(33, 126)), attribute};
      if (kind == 1) cell.character = 32;
      if (kind == 2) cell.character = static_cast<std::uint8_t>(number(0, 1) == 0 ? 0 : number(127, 255));
      if (kind == 3) cell.attribute = static_cast<std::uint8_t>(number(0, 255));
      if (kind == 4) cell.character = static_cast<std::uint8_t>(number(0, 31));
      row.cells[c] = cell;
      row.shown[c] = number(0, 2) == 0 ? cell : ScreenCell{static_cast<std::uint8_t>(number(0, 255)), attribute};
      row.states[c] = number(0, 15) == 0 ? CellState::Keep : row.shown[c] == cell ? CellState::Same : CellState::Paint;
    }
  }
  return row;
}

bool Printable(ScreenCell cell) { return cell.character >= 32 && cell.character <= 126; }
bool Blank(ScreenCell cell) { return cell.character == 32 || cell.character == 0; }

TEST(CellStates, AgreeWithACellByCellReading) {
  std::mt19937 random(11);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const Row row = RandomRow(random);
    const RowCells cells(row.cells);
    const RowCells shown(row.shown);

    std::array<CellState, kColumns> states{};
    MarkOverShown(cells, shown, states);
    for (std::size_t c = 0; c < kColumns; ++c) {
      ASSERT_EQ(states[c], row.cells[c] == row.shown[c] ? CellState::Same : CellState::Paint) << "over shown, " << c;
    }
    const ScreenCell blank{32, row.cells[0].attribute};
    MarkOverBlank(cells, blank, states);
    for (std::size_t c = 0; c < kColumns; ++c) {
      ASSERT_EQ(states[c], row.cells[c] == blank ? CellState::Same : CellState::Paint) << "over blank, " << c;
    }

    std::size_t glyphs = 0;
    for (std::size_t c = 0; c < kColumns; ++c) glyphs += !(row.cells[c] == row.shown[c]) && !Blank(row.cells[c]);
    ASSERT_EQ(GlyphsToPaintOverShown(cells, shown), glyphs);

    const PaintColumns toPaint(row.states);
    auto paints = [&](int column) { return row.states[static_cast<std::size_t>(column - 1)] == CellState::Paint; };
    int last = 0;
    for (int column = 1; column <= kColumns; ++column) {
      if (paints(column)) last = column;
      int next = column;
      while (next <= kColumns && !paints(next)) ++next;
      ASSERT_EQ(toPaint.NextFrom(column), next) << "column " << column;
      if (paints(column)) {
        int end = column;
        while (end < kColumns && paints(end + 1)) ++end;
        ASSERT_EQ(toPaint.RunEnd(column), end) << "column " << column;
      }
    }
    ASSERT_EQ(toPaint.Last(), last);

    const std::uint8_t attribute = row.cells[0].attribute;
    const int first = 1 + static_cast<int>(random() % kColumns);
    const int through = first + static_cast<int>(random() % static_cast<unsigned>(kColumns + 1 - first));
    bool oneColour = true;
    for (int column = first; column <= through; ++column) {
      const auto c = static_cast<std::size_t>(column - 1);
      oneColour = oneColour && row.cells[c].attribute == attribute && Printable(row.cells[c]) &&
                  row.states[c] != CellState::Keep;
    }
    ASSERT_EQ(OneColourAscii(cells, row.states, first, through, attribute), oneColour) << first << "-" << through;

    const std::uint8_t tailAttribute = row.cells[kColumns - 1].attribute;
    int tail = kColumns + 1;
    while (tail > 1) {
      const auto c = static_cast<std::size_t>(tail - 2);
      if (!Blank(row.cells[c]) || row.cells[c].attribute != tailAttribute || row.states[c] == CellState::Keep) break;
      --tail;
    }
    ASSERT_EQ(BlanksFrom(cells, row.states, tailAttribute), tail);

    for (std::size_t c = 0; c + 8 <= kColumns; c += 8) {
      bool ascii = true;
      for (std::size_t i = 0; i < 8; ++i) ascii = ascii && row.cells[c + i].attribute == attribute && Printable(row.cells[c + i]);
      char out[8] = {};
      ASSERT_EQ(EightAsciiCharacters(&row.cells[c], attribute, out), ascii) << "cells from " << c;
      for (std::size_t i = 0; ascii && i < 8; ++i) ASSERT_EQ(out[i], static_cast<char>(row.cells[c + i].character));
    }
  }
}

}  // namespace
}  // namespace console
