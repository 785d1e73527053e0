// The terminal encoder: that its sequences do on a terminal what they say,
// that what it reports as a cost is what it writes, and that it picks the
// shorter of the ways it knows.
#include "console/output/terminal_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "tests/harness/output_repertoire.h"
#include "tests/harness/terminal_emulator.h"

namespace console {
namespace {

using harness::TerminalEmulator;

std::string Written(const std::function<void(ByteSink&)>& write) {
  std::string bytes;
  ByteSink out(bytes);
  write(out);
  return bytes;
}

// An encoder whose terminal shows the cursor at (row, column), the region
// rows top..bottom (the whole terminal when top is 0), colours 7 on 0.
struct Known {
  TerminalEncoder encoder;
  TerminalEmulator emulator;
  Known(int row, int column, int top = 0, int bottom = 0) {
    encoder.Forget();
    std::string setUp = Written([&](ByteSink& out) {
      encoder.ResetRegion(out);
      if (top != 0) encoder.Scroll(top, bottom, 1, out);  // leaves that region in force
      encoder.SetAttribute(0x07, out);
      encoder.MoveTo(row, column, out);
    });
    emulator.Feed(setUp);
  }
};

TEST(TerminalEncoder, MovesReachTheirPlaceAndCostWhatTheyWrite) {
  std::mt19937 random(11);
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int step = 0; step < 3000; ++step) {
    const bool region = number(0, 2) == 0;
    const int top = region ? number(1, 24) : 0;
    const int bottom = region ? number(top + 1, 25) : 0;
    Known known(number(1, 25), number(1, 80), top, bottom);
    const int row = number(1, 25);
    const int column = number(1, 80);
    const std::size_t cost = known.encoder.MoveCost(row, column);
    const std::string bytes = Written([&](ByteSink& out) { known.encoder.MoveTo(row, column, out); });
    ASSERT_EQ(bytes.size(), cost) << "step " << step;
    known.emulator.Feed(bytes);
    ASSERT_EQ(known.emulator.CursorRow(), row) << "step " << step << ": " << ::testing::PrintToString(bytes);
    ASSERT_EQ(known.emulator.CursorColumn(), column) << "step " << step << ": " << ::testing::PrintToString(bytes);
    // Never longer than the absolute move, which always works.
    ByteSink absolute;
    TerminalEncoder::CursorTo(row, column, absolute);
    ASSERT_LE(bytes.size(), absolute.Count()) << "step " << step;
  }
}

TEST(TerminalEncoder, MovesTakeTheShortestFormItKnows) {
  struct Case {
    const char* what;
    int row, column;        // from
    int toRow, toColumn;
    int top, bottom;        // region; 0: the whole terminal
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"nowhere", 5, 5, 5, 5, 0, 0, ""},
      {"one right", 5, 5, 5, 6, 0, 0, "\x1b[C"},
      {"three left by backspaces", 5, 9, 5, 6, 0, 0, "\b\b\b"},
      {"four left: the column itself, as short as the move", 5, 9, 5, 5, 0, 0, "\x1b[5G"},
      {"start of the next row", 5, 40, 6, 1, 0, 0, "\n\r"},
      {"three rows down by line feeds", 5, 40, 8, 40, 0, 0, "\n\n\n"},
      {"one row up", 5, 40, 4, 40, 0, 0, "\x1bM"},
      {"home", 12, 33, 1, 1, 0, 0, "\x1b[H"},
      {"far away", 3, 70, 22, 9, 0, 0, "\x1b[22;9H"},
      {"a column far to the right", 5, 2, 5, 70, 0, 0, "\x1b[70G"},
      {"three columns right", 5, 50, 5, 53, 0, 0, "\x1b[3C"},
      {"never a line feed out of the region", 21, 5, 22, 5, 1, 21, "\x1b[22;5H"},
      {"never a reverse index above it", 3, 5, 2, 5, 3, 21, "\x1b[2;5H"},
      {"relative inside it", 20, 5, 21, 5, 1, 21, "\n"},
  };
  for (const Case& c : cases) {
    Known known(c.row, c.column, c.top, c.bottom);
    EXPECT_EQ(Written([&](ByteSink& out) { known.encoder.MoveTo(c.toRow, c.toColumn, out); }), c.expected) << c.what;
  }
  // With the cursor unknown only the absolute move will do.
  TerminalEncoder lost;
  EXPECT_EQ(Written([&](ByteSink& out) { lost.MoveTo(4, 1, out); }), "\x1b[4H");
}

TEST(TerminalEncoder, ColoursMapFromPcToAnsiAndOnlyChangesAreNamed) {
  struct Case {
    std::uint8_t attribute;
    const char* fresh;         // from unknown colours
    const char* fromPrevious;  // from the previous case's attribute
  };
  const std::vector<Case> cases = {
      {0x07, "\x1b[0;37;40m", ""},
      {0x01, "\x1b[0;34;40m", "\x1b[34m"},         // PC blue is ANSI 4
      {0x14, "\x1b[0;31;44m", "\x1b[31;44m"},      // red on blue
      {0x3E, "\x1b[0;93;46m", "\x1b[93;46m"},      // yellow on cyan
      {0x66, "\x1b[0;33;43m", "\x1b[33;43m"},      // brown
      {0x89, "\x1b[0;94;40;5m", "\x1b[94;40;5m"},  // light blue blinking
      {0x8F, "\x1b[0;97;40;5m", "\x1b[97m"},       // still blinking
      {0x0F, "\x1b[0;97;40m", "\x1b[25m"},         // blink off, white stays
      {0x78, "\x1b[0;90;47m", "\x1b[90;47m"},
  };
  TerminalEncoder running;
  Written([&](ByteSink& out) { running.SetAttribute(0x07, out); });
  for (const Case& c : cases) {
    TerminalEncoder fresh;
    EXPECT_EQ(Written([&](ByteSink& out) { fresh.SetAttribute(c.attribute, out); }), c.fresh)
        << "attribute " << int{c.attribute} << " from unknown";
    const std::size_t cost = running.Cost([&](TerminalEncoder& e, ByteSink& out) { e.SetAttribute(c.attribute, out); });
    const std::string change = Written([&](ByteSink& out) { running.SetAttribute(c.attribute, out); });
    EXPECT_EQ(change, c.fromPrevious) << "attribute " << int{c.attribute};
    EXPECT_EQ(change.size(), cost);
  }
}

// A terminal of numbered rows ("row 1" .. "row 25"), and the encoder knowing
// where its cursor is.
struct NumberedRows {
  TerminalEncoder encoder;
  TerminalEmulator emulator;
  NumberedRows(int cursorRow, int cursorColumn) {
    encoder.Forget();
    std::string bytes = Written([&](ByteSink& out) {
      encoder.ResetRegion(out);
      encoder.SetAttribute(0x07, out);
      for (int row = 1; row <= kRows; ++row) {
        encoder.MoveTo(row, 1, out);
        for (const char c : "row " + std::to_string(row)) encoder.PutCell({static_cast<std::uint8_t>(c), 0x07}, out);
      }
      encoder.MoveTo(cursorRow, cursorColumn, out);
    });
    emulator.Feed(TerminalEncoder::Begin() + bytes);
  }
  std::string Row(int row) const {
    std::string text = emulator.Screen().RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(TerminalEncoder, ScrollsMoveTheRegionsRowsAndCostWhatTheyWrite) {
  struct Case {
    const char* what;
    int cursorRow, cursorColumn;
    int top, bottom, lines;
    std::vector<std::string> expected;  // rows from top on afterwards
  };
  const std::vector<Case> cases = {
      {"up one, the cursor away", 25, 10, 3, 6, 1, {"row 4", "row 5", "row 6", ""}},
      {"up two", 25, 10, 3, 6, 2, {"row 5", "row 6", "", ""}},
      {"down one", 1, 1, 3, 6, -1, {"", "row 3", "row 4", "row 5"}},
      {"down three", 1, 1, 3, 6, -3, {"", "", "", "row 3"}},
      {"the whole screen up", 12, 1, 1, 25, 1, {"row 2", "row 3"}},
  };
  for (const Case& c : cases) {
    NumberedRows terminal(c.cursorRow, c.cursorColumn);
    const std::size_t cost = terminal.encoder.ScrollCost(c.top, c.bottom, c.lines);
    const std::string bytes = Written([&](ByteSink& out) { terminal.encoder.Scroll(c.top, c.bottom, c.lines, out); });
    EXPECT_EQ(bytes.size(), cost) << c.what;
    terminal.emulator.Feed(bytes);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const int row = c.top + static_cast<int>(i);
      EXPECT_EQ(terminal.Row(row), c.expected[i]) << c.what << ", row " << row;
    }
    // Rows outside the region stay.
    for (int row = 1; row <= kRows; ++row) {
      if (row >= c.top && row <= c.bottom) continue;
      EXPECT_EQ(terminal.Row(row), "row " + std::to_string(row)) << c.what;
    }
    EXPECT_EQ(terminal.emulator.CursorRow(), terminal.encoder.CursorRow()) << c.what;
  }
  // The region in force and the cursor on its bottom row, as painting the
  // row that came in leaves it: a scroll is one line feed; from its top
  // row, delete-line.
  NumberedRows viewer(21, 40);
  Written([&](ByteSink& out) { viewer.encoder.Scroll(1, 21, 1, out); });
  Written([&](ByteSink& out) { viewer.encoder.MoveTo(21, 40, out); });
  EXPECT_EQ(Written([&](ByteSink& out) { viewer.encoder.Scroll(1, 21, 1, out); }), "\n");
  Written([&](ByteSink& out) { viewer.encoder.MoveTo(1, 1, out); });
  EXPECT_EQ(Written([&](ByteSink& out) { viewer.encoder.Scroll(1, 21, 1, out); }), "\x1b[M");
}

TEST(TerminalEncoder, AnErasedCellIsKnownOnlyInKnownSteadyColours) {
  TerminalEncoder encoder;
  EXPECT_FALSE(encoder.ErasedCell());
  Written([&](ByteSink& out) { encoder.SetAttribute(0x1E, out); });
  EXPECT_EQ(encoder.ErasedCell(), (ScreenCell{32, 0x1E}));
  Written([&](ByteSink& out) { encoder.SetAttribute(0x9E, out); });
  EXPECT_FALSE(encoder.ErasedCell()) << "blinking";
  Written([&](ByteSink& out) { encoder.SetAttribute(0x07, out); });
  encoder.Forget();
  EXPECT_FALSE(encoder.ErasedCell());
}

TEST(TerminalEncoder, GivingBackLeavesTheShellAWholeTerminalAndTheCursorShown) {
  NumberedRows terminal(21, 40);
  std::string bytes = Written([&](ByteSink& out) {
    terminal.encoder.Scroll(1, 21, 1, out);
    terminal.encoder.SetAttribute(0x9C, out);
    terminal.encoder.ShowCursor(false, out);
    terminal.encoder.GiveBack(23, 7, out);
  });
  terminal.emulator.Feed(bytes);
  EXPECT_EQ(terminal.emulator.CursorRow(), 23);
  EXPECT_EQ(terminal.emulator.CursorColumn(), 7);
  EXPECT_TRUE(terminal.emulator.CursorVisible());
  // A line feed on the bottom row scrolls the whole screen again, in
  // default colours, and lines wrap.
  terminal.emulator.Feed("\x1b[25;79Habc");
  EXPECT_EQ(terminal.Row(1), "row 3");
  EXPECT_EQ(terminal.Row(24), "row 25" + std::string(72, ' ') + "ab");
  EXPECT_EQ(terminal.Row(25), "c");
  EXPECT_EQ(terminal.emulator.Cell(25, 1).foreground, 7);
  EXPECT_FALSE(terminal.emulator.Cell(25, 1).blink);
}

TEST(TerminalEncoder, FixedSequencesHoldOnlyOwnBytes) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"begin", TerminalEncoder::Begin()},
      {"cursor query", TerminalEncoder::CursorQuery()},
      {"restore", TerminalEncoder::Restore()},
      {"autowrap on", TerminalEncoder::AutowrapOn()},
      {"scroll the terminal up", TerminalEncoder::ScrollTerminalUp(40, 10, 25, 7)},
      {"a notice with controls in its text", TerminalEncoder::Notice("too small\x1b]0;evil\x07\r\n\x9b")},
  };
  for (const Case& c : cases) {
    const auto foreign = harness::FirstForeignBytes(c.bytes);
    EXPECT_FALSE(foreign) << c.what << ": " << *foreign;
  }
  EXPECT_EQ(TerminalEncoder::Notice("a\x1b" "b\x07" "c"), "\x1b[0m\x1b[H\x1b[2Jabc");
}

TEST(TerminalEncoder, TheAbsoluteMoveFitsAFixedBufferWithoutOverflowing) {
  std::array<char, 8> buffer{};
  ByteSink fits{std::span<char>(buffer.data(), 8)};
  TerminalEncoder::CursorTo(25, 80, fits);
  EXPECT_EQ(std::string(buffer.data(), fits.Count()), "\x1b[25;80H");
  std::array<char, 6> guarded{};
  guarded.fill('#');
  ByteSink small{std::span<char>(guarded.data(), 4)};
  TerminalEncoder::CursorTo(25, 80, small);
  EXPECT_EQ(small.Count(), 8u);                       // counted in full
  EXPECT_EQ(std::string(guarded.data(), 6), "\x1b[25##");  // written only as far as it fits
}

}  // namespace
}  // namespace console
