#include "console/output/screen_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/output/terminal_encoder.h"
#include "tests/harness/output_repertoire.h"
#include "tests/harness/screen_comparison.h"
#include "tests/harness/terminal_emulator.h"

namespace console {
namespace {

using harness::ComparisonOptions;
using harness::ScreenDifference;
using harness::TerminalEmulator;

std::string Difference(const ScreenModel& model, const TerminalEmulator& emulator, const ComparisonOptions& options = {}) {
  return ScreenDifference(emulator.Screen(), model, options);
}

std::string Flush(ScreenWriter& writer, ScreenModel& model, TerminalEmulator& emulator) {
  const std::string bytes = writer.Render(model);
  emulator.Feed(bytes);
  model.ClearPendingEffects();
  return bytes;
}

// One random console operation on the model, with texts full of control codes.
void RandomOperation(ScreenModel& model, std::mt19937& random) {
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  switch (number(0, 12)) {
    case 0: case 1: case 2: case 3: {
      std::string text;
      const int length = number(0, 120);
      for (int i = 0; i < length; ++i) {
        text.push_back(static_cast<char>(number(0, 4) == 0 ? number(0, 31) : number(0, 255)));
      }
      model.WriteText(text);
      break;
    }
    case 4:
      model.WriteTextLine(std::string(static_cast<std::size_t>(number(0, 90)), static_cast<char>(number(32, 126))));
      break;
    case 5: model.SetColours(number(0, 31), number(0, 15)); break;
    case 6: model.MoveCursor(number(model.WindowTop(), model.WindowBottom()), number(1, 80)); break;
    case 7: {
      const int top = number(1, 25);
      model.SetScrollWindow(top, number(top, 25));
      break;
    }
    case 8: if (number(0, 3) == 0) model.ClearWindow(); break;
    case 9: model.ShowCursor(number(0, 1) == 1); break;
    case 10: {
      if (number(0, 5) != 0) break;
      std::array<ScreenCell, kCellCount> image{};
      for (ScreenCell& cell : image) {
        cell = {static_cast<std::uint8_t>(number(0, 255)), static_cast<std::uint8_t>(number(0, 255))};
      }
      model.LoadScreenImage(image);
      break;
    }
    case 11: model.WriteText("\a"); break;
    default: {
      // Many new lines at once: more scrolls than the model keeps count of.
      const std::string lines(static_cast<std::size_t>(number(1, 40)), '\n');
      model.WriteText(lines);
      break;
    }
  }
}

TEST(ScreenWriter, RandomOperationsRenderedIntoAnEmulatorShowTheModel) {
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}}) {
    std::mt19937 random(7 + static_cast<unsigned>(rows));
    TerminalEmulator emulator(rows, columns);
    ScreenModel model;
    ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
    emulator.Feed(TerminalEncoder::Begin());
    for (int step = 0; step < 3000; ++step) {
      RandomOperation(model, random);
      if (step % 3 != 0) continue;  // several operations between flushes, as programs do
      if (step % 250 == 0) {
        // Someone else had the terminal meanwhile (a stop, a resize): the
        // writer is told it knows nothing.
        emulator.Feed("\x1b[m\x1b[2J\x1b[Hthe shell was here");
        writer.Invalidate();
      }
      Flush(writer, model, emulator);
      const std::string difference = Difference(model, emulator);
      ASSERT_EQ(difference, "") << rows << "x" << columns << " terminal, step " << step;
    }
    // Nothing beyond the 80 x 25 corner is ever written.
    for (int row = 1; row <= rows; ++row) {
      for (int column = 81; column <= columns; ++column) ASSERT_EQ(emulator.Cell(row, column).glyph, U' ');
    }
  }
}

// The earlier output left on the terminal: each row shows the letter of the
// row it started on, so where it went after scrolling can be read off.
char32_t EarlierGlyph(int originRow) { return originRow == 0 ? U' ' : static_cast<char32_t>('a' + originRow - 1); }

TEST(ScreenWriter, EarlierOutputMovesWithTheModelsScrollsAndIsNeverPainted) {
  TerminalEmulator emulator;
  for (int row = 1; row <= kRows; ++row) {
    emulator.Feed("\x1b[" + std::to_string(row) + "H" + std::string(kColumns - 1, static_cast<char>('a' + row - 1)));
  }
  emulator.Feed("\x1b[25;1H");
  ScreenModel model;
  model.PlaceStartCursor(25, 1);
  ScreenWriter writer(ScreenWriter::Start::Foreign, 25, 1);
  emulator.Feed(TerminalEncoder::Begin());

  // Which earlier row each screen row now holds (0: none); kept alongside
  // by following the scroll records the model hands over.
  std::array<int, kRows + 1> origin{};
  for (int row = 1; row <= kRows; ++row) origin[static_cast<std::size_t>(row)] = row;
  ComparisonOptions earlier;
  earlier.earlier = [&origin](int row, int column) -> std::optional<char32_t> {
    return column == kColumns ? U' ' : EarlierGlyph(origin[static_cast<std::size_t>(row)]);
  };

  struct Step {
    const char* what;
    std::function<void(ScreenModel&)> operation;
  };
  const std::vector<Step> steps = {
      {"a line at the bottom scrolls everything up", [](ScreenModel& m) { m.WriteTextLine("first"); }},
      {"three more lines", [](ScreenModel& m) { m.WriteText("two\nthree\nfour"); }},
      {"a window in the middle", [](ScreenModel& m) { m.SetScrollWindow(5, 12); m.MoveCursor(12, 70); }},
      {"scrolling inside it", [](ScreenModel& m) { m.WriteText("wrapping text that is long\n\n"); }},
      {"row 25 outside a window", [](ScreenModel& m) { m.SetScrollWindow(1, 24); m.MoveCursor(25, 1); m.WriteText("x\n\n"); }},
  };
  for (const Step& step : steps) {
    step.operation(model);
    for (const ScrollRecord& scroll : model.PendingScrolls()) {
      for (int n = 0; n < scroll.lines; ++n) {
        for (int row = scroll.top; row < scroll.bottom; ++row) {
          origin[static_cast<std::size_t>(row)] = origin[static_cast<std::size_t>(row) + 1];
        }
        origin[static_cast<std::size_t>(scroll.bottom)] = 0;
      }
    }
    ASSERT_FALSE(model.ScrollsOverflowed());
    Flush(writer, model, emulator);
    EXPECT_EQ(Difference(model, emulator, earlier), "") << step.what;
  }
  EXPECT_EQ(emulator.Cell(1, 1).glyph, U'f');  // rows a-e went up and away
}

TEST(ScreenWriter, TooManyScrollsRepaintEverything) {
  TerminalEmulator emulator;
  emulator.Feed("earlier output");
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 15);
  for (int window = 1; window <= 20; ++window) {  // scrolls in ever new windows
    model.SetScrollWindow(window, window + 1);
    model.WriteText("\n\n");
  }
  ASSERT_TRUE(model.ScrollsOverflowed());
  Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");  // untouched cells now painted as blanks
  EXPECT_EQ(emulator.Cell(1, 1).glyph, U' ');
}

// A viewer's page: rows 1-21 of numbered text lines from `first`, a status
// row in other colours.
void DrawPage(ScreenModel& model, int first) {
  for (int row = 1; row <= 21; ++row) {
    const int line = first + row;
    model.SetColours(line % 7 == 0 ? 14 : 7, 0);
    model.MoveCursor(row, 1);
    std::string text = "line " + std::to_string(line) + std::string(static_cast<std::size_t>(line % 50), '=');
    text.resize(80, ' ');
    model.WriteText(text);
  }
  model.SetColours(15, 1);
  model.MoveCursor(23, 1);
  model.WriteText("at " + std::to_string(first) + "   ");
}

TEST(ScreenWriter, RedrawsThatShiftRowsAreScrolledOnTheTerminal) {
  TerminalEmulator emulator;
  ScreenModel model;
  model.ShowCursor(false);
  model.SetScrollWindow(1, 24);
  model.ClearWindow();
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
  DrawPage(model, 100);
  Flush(writer, model, emulator);

  struct Move {
    int by;
    std::size_t atMost;  // bytes; 0: what painting the whole screen afresh costs
  };
  int first = 100;
  for (const Move move : {Move{1, 120}, Move{-1, 120}, Move{5, 400}, Move{-3, 300}, Move{21, 0}}) {
    first += move.by;
    DrawPage(model, first);
    const std::size_t repaint = ScreenWriter(ScreenWriter::Start::Unknown, 0, 0).Render(model).size();
    const std::string bytes = Flush(writer, model, emulator);
    EXPECT_EQ(Difference(model, emulator), "") << "moved by " << move.by;
    EXPECT_LE(bytes.size(), move.atMost == 0 ? repaint : move.atMost) << "moved by " << move.by;
  }
  DrawPage(model, first);
  EXPECT_EQ(Flush(writer, model, emulator), "");

  // Random moves, some of them far.
  std::mt19937 random(99);
  for (int step = 0; step < 300; ++step) {
    first = std::max(0, first + std::uniform_int_distribution<int>(-4, 4)(random) *
                                     (step % 10 == 0 ? 6 : 1));
    DrawPage(model, first);
    Flush(writer, model, emulator);
    ASSERT_EQ(Difference(model, emulator), "") << "step " << step;
  }
}

TEST(ScreenWriter, AnUnchangedModelCostsNothingAndSmallChangesCostLittle) {
  TerminalEmulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  model.SetColours(14, 1);
  model.ClearWindow();
  model.WriteText("Kelvo");
  const std::string full = Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");

  EXPECT_EQ(writer.Render(model), "");

  model.MoveCursor(10, 40);
  model.WriteText("x");
  const std::string oneCell = Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_LE(oneCell.size(), 16u) << ::testing::PrintToString(oneCell);

  // Two changes a few cells apart on one row: cheaper to rewrite the gap
  // than to move over it, and never dearer than two separate moves.
  model.MoveCursor(10, 1);
  model.WriteText("a");
  model.MoveCursor(10, 3);
  model.WriteText("b");
  const std::string twoCells = Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_LE(twoCells.size(), 14u) << ::testing::PrintToString(twoCells);
}

// The writer takes the model's word for which rows changed since the last
// flush: after a change to one row it reads that row alone. Shown with a
// second model whose every other row differs from what the terminal shows
// but counts as unchanged: were any of them read, it would be painted.
TEST(ScreenWriter, AFlushAfterAChangeToOneRowReadsNoOtherRow) {
  auto letters = [](int row) { return std::string(kColumns, static_cast<char>('a' + row - 1)); };
  for (const bool shifted : {false, true}) {
    SCOPED_TRACE(shifted ? "after a shift" : "from a plain screen");
    TerminalEmulator emulator;
    ScreenModel shown;
    ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
    for (int row = 1; row <= kRows; ++row) {
      shown.MoveCursor(row, 1);
      shown.WriteText(letters(row));
    }
    Flush(writer, shown, emulator);
    if (shifted) {
      // A redraw one row down the screen, as a viewer's Up: the writer
      // scrolls, and remembers the shift for the next flush.
      for (int row = kRows; row >= 2; --row) {
        shown.MoveCursor(row, 1);
        shown.WriteText(letters(row - 1));
      }
      shown.MoveCursor(1, 1);
      shown.WriteText(std::string(kColumns, '-'));
      Flush(writer, shown, emulator);
    }
    ASSERT_EQ(Difference(shown, emulator), "");

    ScreenModel other = shown;
    for (int row = 1; row <= kRows; ++row) {
      if (row == 7) continue;
      other.MoveCursor(row, 1);
      other.WriteText(std::string(kColumns, 'Z'));
    }
    other.ClearPendingEffects();  // as if flushed: no row changed
    other.MoveCursor(7, 10);
    other.WriteText("new");
    ASSERT_EQ(other.ChangedRows(), std::uint32_t{1} << 7);

    const std::string bytes = writer.Render(other);
    emulator.Feed(bytes);
    EXPECT_EQ(bytes.find('Z'), std::string::npos) << ::testing::PrintToString(bytes);
    EXPECT_NE(bytes.find("new"), std::string::npos) << ::testing::PrintToString(bytes);
    shown.MoveCursor(7, 10);
    shown.WriteText("new");
    EXPECT_EQ(Difference(shown, emulator), "") << "only row 7 changed on the terminal";
  }
}

TEST(ScreenWriter, UntouchedCellsAreLeftAlone) {
  ScreenModel model;
  model.PlaceStartCursor(3, 1);
  ScreenWriter writer(ScreenWriter::Start::Foreign, 3, 1);
  model.WriteText("hi");
  // Only the two new cells and their colours; the cursor's visibility is
  // not known yet, so it is said once.
  EXPECT_EQ(writer.Render(model), "\x1b[0;37;40mhi\x1b[?25h");
}

TEST(ScreenWriter, CellBytesOnlyEverReachTheTerminalAsGlyphs) {
  ScreenModel model;
  std::array<ScreenCell, kCellCount> image{};
  for (int i = 0; i < kCellCount; ++i) {
    image[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7) % 256)};
  }
  model.LoadScreenImage(image);
  model.WriteText("\x1b[2J\x1b]0;title\x07\x9b\x90");
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  const std::string bytes = writer.Render(model);

  // Every control byte is one of the sequences the encoder composes.
  const auto foreign = harness::FirstForeignBytes(bytes);
  EXPECT_FALSE(foreign) << *foreign;
  TerminalEmulator emulator;
  emulator.Feed(bytes);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_EQ(emulator.Bells(), 1);
}

TEST(ScreenWriter, OneBellPerFlushAndTheCursorAsTheModelSays) {
  TerminalEmulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
  model.WriteText("\a\a\a");
  Flush(writer, model, emulator);
  EXPECT_EQ(emulator.Bells(), 1);
  Flush(writer, model, emulator);
  EXPECT_EQ(emulator.Bells(), 1);

  model.MoveCursor(4, 75);
  model.WriteText("abcdef");  // fills 75-80: the model's column is 81
  model.ShowCursor(false);
  Flush(writer, model, emulator);
  EXPECT_EQ(model.CursorColumn(), 81);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_FALSE(emulator.CursorVisible());
  model.ShowCursor(true);
  Flush(writer, model, emulator);
  EXPECT_TRUE(emulator.CursorVisible());
  EXPECT_EQ(emulator.CursorColumn(), 80);
}

TEST(ScreenWriter, AHiddenCursorStaysWhereTheOutputEndedUntilItIsShown) {
  TerminalEmulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
  emulator.Feed(TerminalEncoder::Begin());
  model.ShowCursor(false);
  model.MoveCursor(5, 1);
  model.WriteText("status");
  model.MoveCursor(25, 61);  // where a viewer leaves its cursor after drawing
  Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_EQ(emulator.CursorRow(), 5) << "not moved on after the text";
  EXPECT_EQ(emulator.CursorColumn(), 7);
  EXPECT_FALSE(emulator.CursorVisible());
  EXPECT_EQ(writer.Render(model), "");

  // The next output starts from where the cursor really is.
  model.MoveCursor(5, 7);
  model.WriteText("!");
  model.MoveCursor(25, 61);
  EXPECT_EQ(Flush(writer, model, emulator), "!");

  // Shown again, it stands where the model has it.
  model.ShowCursor(true);
  Flush(writer, model, emulator);
  EXPECT_TRUE(emulator.CursorVisible());
  EXPECT_EQ(emulator.CursorRow(), 25);
  EXPECT_EQ(emulator.CursorColumn(), 61);

  // And the terminal is given back with the cursor at the model's too.
  model.ShowCursor(false);
  model.MoveCursor(10, 1);
  model.WriteText("last");
  model.MoveCursor(3, 3);
  Flush(writer, model, emulator);
  emulator.Feed(writer.Finish(model));
  EXPECT_TRUE(emulator.CursorVisible());
  EXPECT_EQ(emulator.CursorRow(), 3);
  EXPECT_EQ(emulator.CursorColumn(), 3);
}

// The reader's viewer: 21 rows of text in 7 on 0, a rule and a title below,
// the cursor hidden and left after the title.
void DrawViewer(ScreenModel& model, const std::vector<std::string>& lines, int first) {
  model.ShowCursor(false);
  model.SetColours(7, 0);
  for (int row = 1; row <= 21; ++row) {
    std::string text = lines[static_cast<std::size_t>(first + row - 1)];
    text.resize(kColumns, ' ');
    model.MoveCursor(row, 1);
    model.WriteText(text);
  }
  model.SetColours(8, 0);
  model.MoveCursor(22, 1);
  model.WriteText(std::string(kColumns, '\xC4'));
  model.SetColours(13, 0);
  model.MoveCursor(24, 19);
  model.WriteText("A Note From The Editor");
  model.SetColours(7, 0);
}

TEST(ScreenWriter, ALineDownInTheViewerCostsTheNewLineAndAtMostFourBytes) {
  std::vector<std::string> lines;
  for (int line = 0; line < 60; ++line) {
    lines.push_back("line " + std::to_string(line) + " " + std::string(static_cast<std::size_t>(line * 13 % 70), 'w'));
  }
  TerminalEmulator emulator;
  ScreenModel model;
  model.SetScrollWindow(1, 24);
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  emulator.Feed(TerminalEncoder::Begin());
  DrawViewer(model, lines, 0);
  Flush(writer, model, emulator);
  DrawViewer(model, lines, 1);
  Flush(writer, model, emulator);  // the first sets up the scroll region
  for (int first = 2; first < 30; ++first) {
    DrawViewer(model, lines, first);
    const std::string bytes = Flush(writer, model, emulator);
    ASSERT_EQ(Difference(model, emulator), "") << "from line " << first;
    const std::size_t text = lines[static_cast<std::size_t>(first + 20)].size();
    EXPECT_LE(bytes.size(), text + 4) << "from line " << first << ": " << ::testing::PrintToString(bytes);
  }
}

TEST(ScreenWriter, FinishLeavesTheTerminalAsTheShellWantsIt) {
  TerminalEmulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
  emulator.Feed(TerminalEncoder::Begin());
  model.SetColours(20, 1);
  model.ShowCursor(false);
  model.MoveCursor(7, 3);
  model.WriteText("bye");
  Flush(writer, model, emulator);
  emulator.Feed(writer.Finish(model));
  EXPECT_EQ(emulator.CursorRow(), 7);
  EXPECT_EQ(emulator.CursorColumn(), 6);
  EXPECT_TRUE(emulator.CursorVisible());
  // Colours are back to the defaults, and autowrap is on again: text past
  // the last column continues on the next row.
  emulator.Feed("\x1b[7;79Hxyz");
  EXPECT_EQ(emulator.Cell(8, 1).glyph, U'z');
  EXPECT_EQ(emulator.Cell(8, 1).blink, false);
  EXPECT_EQ(emulator.Cell(8, 1).foreground, 7);
}

}  // namespace
}  // namespace console
