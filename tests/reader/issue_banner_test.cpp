/*
 * Draws the issue banner on a scripted terminal and checks the console's screen model cell by
 * cell. The first test compares the full screen with a stored fixture from two very different
 * starting states, and also checks the cursor and colours left behind. The other two look closer,
 * at the colours along row 9 and over the logo rows, which they compare with the logo data itself.
 * Each drawing gets a new terminal and console, so nothing carries over between them.
 */
#include "reader/issue_banner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "console/testing/scripted_terminal.h"
#include "reader/banner_logo.h"
#include "reader/reader_main_loop.h"
#include "screen_fixture.h"

namespace {

using console::testing::RowBytes;
using console::testing::ScriptedTerminal;

// The cast gives the same char value that the row strings hold; where char is signed, a plain 196
// would not compare equal to it.
constexpr char kRule = static_cast<char>(196);

struct EarlierState {
  const char* name;
  std::function<void(console::Console&)> prepare;
};

// Whatever the screen held and whatever the window and colours were, the
// banner clears all 25 rows and draws the same ten.
TEST(IssueBanner, DrawsTheSameTenRowsOnAClearedScreen) {
  const EarlierState states[] = {
      {"fresh console", [](console::Console&) {}},
      {"after an article: window rows 1-25, other colours, text on every row",
       [](console::Console& c) {
         // Window, colours, text and cursor are all set to something the banner does not end with,
         // so a setting it failed to reset would show up below.
         c.SetScrollWindow(1, 25);
         c.SetColours(14, 5);
         for (int row = 1; row <= 25; ++row) {
           c.MoveCursor(row, 1);
           c.WriteText(std::string(79, '*'));
         }
         c.MoveCursor(25, 3);
       }},
  };
  for (const auto& state : states) {
    ScriptedTerminal terminal;
    console::Console console(terminal, reader::kConsoleSettings);
    state.prepare(console);
    reader::DrawIssueBanner(console, "002");
    EXPECT_TRUE(reader::testing::ScreenMatchesFixture(console.Model(), "issue_banner.txt")) << state.name;
    EXPECT_EQ(console.Model().CursorRow(), 10) << state.name;
    // Column 81 is one past the right edge: the cursor stays on row 10 after its last cell and has
    // not wrapped to row 11.
    EXPECT_EQ(console.Model().CursorColumn(), 81) << state.name;
    EXPECT_EQ(console.Model().Foreground(), 11) << state.name;
    EXPECT_EQ(console.Model().Background(), 0) << state.name;
    EXPECT_FALSE(console.Model().CursorVisible()) << state.name;
  }
}

// A run of cells in one colour, with first and last counted from 1 and both included. Columns
// 33-42 therefore need a text of exactly 10 characters.
struct Stretch {
  int first;
  int last;
  std::string text;  // one character repeated over the stretch, or the whole text
  std::uint8_t attribute;
};

TEST(IssueBanner, RowNineReadsColumnByColumn) {
  ScriptedTerminal terminal;
  console::Console console(terminal, reader::kConsoleSettings);
  reader::DrawIssueBanner(console, "002");
  const std::string row = RowBytes(console.Model(), 9);

  const Stretch stretches[] = {
      {1, 32, std::string(32, kRule), 0x0B},     {33, 42, " MAGAZiNE ", 0x08},
      {43, 64, std::string(22, kRule), 0x0B},    {65, 65, " ", 0x07},
      {66, 77, "Number: #002", 0x0C},            {78, 78, " ", 0x07},
      {79, 80, std::string(2, kRule), 0x0B},
  };
  int nextColumn = 1;
  for (const auto& stretch : stretches) {
    // An ASSERT, because after a gap or an overlap in the table the later columns would be
    // compared with the wrong text.
    ASSERT_EQ(stretch.first, nextColumn) << "stretches must cover the row";
    const auto width = static_cast<std::size_t>(stretch.last - stretch.first + 1);
    EXPECT_EQ(row.substr(static_cast<std::size_t>(stretch.first - 1), width), stretch.text)
        << "columns " << stretch.first << "-" << stretch.last;
    for (int column = stretch.first; column <= stretch.last; ++column) {
      EXPECT_EQ(console.Model().Cell(9, column).attribute, stretch.attribute) << "column " << column;
    }
    nextColumn = stretch.last + 1;
  }
  // Ending at 81 proves that the table reached column 80.
  EXPECT_EQ(nextColumn, 81);
}

// The logo's letter cells are green and its rule cells cyan, exactly where
// the logo data says; the rules run on to both sides of it.
TEST(IssueBanner, LogoRowsAreGreenLettersInCyanRules) {
  ScriptedTerminal terminal;
  console::Console console(terminal, reader::kConsoleSettings);
  reader::DrawIssueBanner(console, "002");
  for (int row = 2; row <= 7; ++row) {
    // Screen rows 2-7 use logo entries 0-5. With 20 rule cells on the left and 26 on the right, a
    // logo row must be 34 characters wide to fill the 80 columns.
    const std::string logo(reader::BannerLogo[static_cast<std::size_t>(row - 2)]);
    const std::string bytes = RowBytes(console.Model(), row);
    EXPECT_EQ(bytes, std::string(20, kRule) + logo + std::string(26, kRule)) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      // Whatever is not the rule character counts as a letter cell, so a blank inside the logo
      // would have to be green too.
      const bool letter = bytes[static_cast<std::size_t>(column - 1)] != kRule;
      EXPECT_EQ(console.Model().Cell(row, column).attribute, letter ? 0x0A : 0x0B)
          << "row " << row << ", column " << column;
    }
  }
}

}  // namespace
