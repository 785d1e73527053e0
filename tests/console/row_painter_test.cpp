// Painting a row: the terminal ends up showing the model's cells, earlier
// output the model leaves alone is never written over, what PaintCost says
// is what PaintRow writes (PaintCostAtLeast never more, PaintCostAtMost never
// less), and the cheaper
// way is taken where there are two.
#include "console/output/row_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/harness/terminal_emulator.h"

namespace console {
namespace {

constexpr int kRow = 7;

std::string Written(const std::function<void(ByteSink&)>& write) {
  std::string bytes;
  ByteSink out(bytes);
  write(out);
  return bytes;
}

// A terminal whose row 7 shows `shown` (cells marked Keep show '#', the
// earlier output), an encoder that knows it, and the row to paint.
struct PaintSetUp {
  harness::TerminalEmulator emulator;
  TerminalEncoder encoder;
  std::array<ScreenCell, kColumns> wanted{};
  RowToPaint row;

  PaintSetUp(const std::array<ScreenCell, kColumns>& shown, const std::array<ScreenCell, kColumns>& model,
             const std::array<CellState, kColumns>& states, int cursorColumn, std::uint8_t attribute)
      : wanted(model), row{kRow, std::span<const ScreenCell, kColumns>(wanted), states} {
    encoder.Forget();
    const std::string setUp = Written([&](ByteSink& out) {
      encoder.ResetRegion(out);
      encoder.MoveTo(kRow, 1, out);
      for (std::size_t c = 0; c < kColumns; ++c) {
        encoder.PutCell(states[c] == CellState::Keep ? ScreenCell{'#', 0x07} : shown[c], out);
      }
      encoder.SetAttribute(attribute, out);
      if (cursorColumn != 0) encoder.MoveTo(kRow, cursorColumn, out);
    });
    emulator.Feed(TerminalEncoder::Begin() + setUp);
  }

  std::string Paint() {
    // All three from the encoder as it is before the painting.
    const std::size_t cost = PaintCost(row, encoder);
    EXPECT_LE(PaintCostAtLeast(row, encoder), cost) << "the floor is above the cost";
    EXPECT_GE(PaintCostAtMost(row, encoder), cost) << "the ceiling is below the cost";
    const std::string bytes = Written([&](ByteSink& out) { PaintRow(row, encoder, out); });
    EXPECT_EQ(bytes.size(), cost) << "PaintCost differs from what PaintRow writes";
    emulator.Feed(bytes);
    return bytes;
  }

  // Empty when every cell shows the model's (or, for Keep, the earlier output).
  std::string Difference() const {
    for (int column = 1; column <= kColumns; ++column) {
      const auto c = static_cast<std::size_t>(column - 1);
      const harness::EmulatedCell cell = emulator.Cell(kRow, column);
      const bool keep = row.states[c] == CellState::Keep;
      const char32_t glyph = keep ? U'#' : Cp437ToUnicode(wanted[c].character);
      const bool colours = keep || (cell.foreground == ForegroundOf(wanted[c].attribute) &&
                                    cell.background == BackgroundOf(wanted[c].attribute) &&
                                    cell.blink == BlinksIn(wanted[c].attribute));
      if (cell.glyph != glyph || !colours) return "column " + std::to_string(column);
    }
    return {};
  }
};

TEST(RowPainter, RandomRowsArePaintedExactlyAndPricedAsWritten) {
  std::mt19937 random(5);
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int step = 0; step < 2000; ++step) {
    std::array<ScreenCell, kColumns> shown{};
    std::array<ScreenCell, kColumns> model{};
    std::array<CellState, kColumns> states{};
    const int blankFrom = number(1, 81);  // many rows end in blanks
    const std::uint8_t blankAttribute = static_cast<std::uint8_t>(number(0, 0x7F));
    // A third of the rows in one colour throughout, with nothing kept: text
    // as the viewer shows it.
    const bool oneColour = number(0, 2) == 0;
    const auto colour = [&] { return static_cast<std::uint8_t>(oneColour ? 0x07 : number(0, 3) * 0x11); };
    for (std::size_t c = 0; c < kColumns; ++c) {
      shown[c] = {static_cast<std::uint8_t>(number(32, 126)), colour()};
      const bool blank = static_cast<int>(c) + 1 >= blankFrom;
      model[c] = blank ? ScreenCell{32, oneColour ? std::uint8_t{0x07} : blankAttribute}
                       : ScreenCell{static_cast<std::uint8_t>(number(0, 255)), colour()};
      const int kind = number(0, 9);
      states[c] = kind < 3 ? CellState::Same : kind < 9 || oneColour ? CellState::Paint : CellState::Keep;
      if (states[c] == CellState::Same) shown[c] = model[c];
    }
    PaintSetUp setUp(shown, model, states, number(0, 3) == 0 ? 0 : number(1, 80),
                     static_cast<std::uint8_t>(number(0, 255)));
    setUp.Paint();
    ASSERT_EQ(setUp.Difference(), "") << "step " << step;
  }
}

// A row of `text` (cell states from `marks`: '.' same, 'p' paint, 'k' keep)
// over what the terminal shows, written with `shownText`.
struct ChoiceCase {
  const char* what;
  std::string shownText;
  std::string modelText;
  std::string marks;
  std::string mustHold;     // bytes the painting must contain (empty: no check)
  std::string mustNotHold;  // bytes it must not (empty: no check)
};

std::array<ScreenCell, kColumns> Cells(std::string text) {
  text.resize(kColumns, ' ');
  std::array<ScreenCell, kColumns> cells{};
  for (std::size_t c = 0; c < kColumns; ++c) cells[c] = {static_cast<std::uint8_t>(text[c]), 0x07};
  return cells;
}

TEST(RowPainter, TakesTheCheaperWayBetweenTwoCellsAndAtTheEndOfTheRow) {
  const std::string blanks40(40, ' ');
  const std::vector<ChoiceCase> cases = {
      {"two cells apart: the one between is written again", "abcdef", "aXcYef", "pp.p", "XcY", "\x1b[C"},
      {"far apart: a move", "abcdefghijklmnop", "Xbcdefghijklmnoq", "p..............p", "\x1b[", "bcdefghijklmno"},
      {"earlier output between: moved over, never written", "abcdef", "aXcYef", "ppkp", "\x1b[C", "c"},
      {"a long blank end: erased", std::string(80, 'z'), "head", "pppp" + std::string(76, 'p'), "\x1b[K", "    "},
      {"two blanks at the end: written", std::string(80, 'z'), std::string(78, 'z'),
       std::string(78, '.') + "pp", "  ", "\x1b[K"},
      {"earlier output in the blank end: the blanks before it written, not erased", std::string(80, 'z'), "head",
       "pppp" + std::string(70, 'p') + "k" + std::string(5, 'p'), "head" + std::string(70, ' '), ""},
  };
  for (const ChoiceCase& c : cases) {
    std::string marks = c.marks;
    marks.resize(kColumns, '.');
    std::array<CellState, kColumns> states{};
    for (std::size_t i = 0; i < kColumns; ++i) {
      states[i] = marks[i] == 'p' ? CellState::Paint : marks[i] == 'k' ? CellState::Keep : CellState::Same;
    }
    // Cells marked same show the model's cell already.
    std::array<ScreenCell, kColumns> shown = Cells(c.shownText);
    const std::array<ScreenCell, kColumns> model = Cells(c.modelText);
    for (std::size_t i = 0; i < kColumns; ++i) {
      if (states[i] == CellState::Same) shown[i] = model[i];
    }
    PaintSetUp setUp(shown, model, states, 1, 0x07);
    const std::string bytes = setUp.Paint();
    EXPECT_EQ(setUp.Difference(), "") << c.what;
    if (!c.mustHold.empty()) {
      EXPECT_NE(bytes.find(c.mustHold), std::string::npos) << c.what << ": " << ::testing::PrintToString(bytes);
    }
    if (!c.mustNotHold.empty()) {
      EXPECT_EQ(bytes.find(c.mustNotHold), std::string::npos) << c.what << ": " << ::testing::PrintToString(bytes);
    }
  }
}

}  // namespace
}  // namespace console
