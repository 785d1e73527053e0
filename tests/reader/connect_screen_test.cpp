/*
 * Plays keys and pointer events from a script into ShowConnectScreen, then looks at the terminal,
 * the console's model and the keys left over. The input has to be queued before the call, which
 * returns on taking a key and throws when the script runs out. What is drawn is checked against a
 * stored fixture and against a layout written out in the test; how the wait ended is told from the
 * number of keys still in the script.
 */
#include "reader/connect_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "console/testing/scripted_terminal.h"
#include "reader/reader_main_loop.h"
#include "screen_fixture.h"

namespace {

using console::testing::ScriptedTerminal;

struct ConnectScreenTest : ::testing::Test {
  ScriptedTerminal terminal;
  // The console is built on `terminal`, which must therefore be declared first: members are
  // constructed in that order.
  console::Console console{terminal, reader::kConsoleSettings};
};

// The key is typed before the screen is drawn: the wait ends at once, but
// only after the whole screen is on view.
TEST_F(ConnectScreenTest, DrawsTheWholeScreenThenTakesTheKey) {
  terminal.Type("x");
  reader::ShowConnectScreen(console);

  EXPECT_TRUE(reader::testing::ScreenMatchesFixture(terminal.Shown(), "connect_screen.txt"));
  EXPECT_FALSE(terminal.Shown().CursorVisible());
  // The hidden cursor still has a place in the model: column 72, just right of the last magenta
  // column of row 16.
  EXPECT_EQ(console.Model().CursorRow(), 16);
  EXPECT_EQ(console.Model().CursorColumn(), 72);
  EXPECT_EQ(console.Model().Foreground(), 14);
  EXPECT_EQ(console.Model().Background(), 5);
}

TEST_F(ConnectScreenTest, ClearsWhateverWasOnTheScreenBefore) {
  console.SetColours(12, 1);
  for (int row = 1; row <= 24; ++row) {
    console.MoveCursor(row, 1);
    console.WriteText(std::string(80, '#'));
  }
  console.SetColours(7, 0);  // the colours the reader starts in
  terminal.Type("x");
  reader::ShowConnectScreen(console);
  EXPECT_TRUE(reader::testing::ScreenMatchesFixture(terminal.Shown(), "connect_screen.txt"));
}

// Magenta where the box and the art are, black elsewhere: checked against the
// layout itself rather than the fixture.
TEST_F(ConnectScreenTest, MagentaCoversOnlyTheArtAndTheBox) {
  terminal.Type("x");
  reader::ShowConnectScreen(console);
  const auto& screen = terminal.Shown();
  // The art's 53 columns are 4 to 56, in rows 4 to 11; the box spans columns 1 to 69 from row 8
  // on. In rows 9 to 11 columns 57 to 67 belong to neither colour block and stay black.
  const auto magenta = [](int row, int column) {
    if (row >= 4 && row <= 7) return column >= 4 && column <= 56;
    if (row == 8) return column <= 69;
    if (row >= 9 && row <= 11) return column <= 56 || (column >= 68 && column <= 71);
    if (row >= 12 && row <= 16) return column <= 71;
    return false;
  };
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto cell = screen.Cell(row, column);
      // Outside, the whole cell must be a blank in 7 on black; inside, characters and foregrounds
      // vary, so the background alone is compared.
      if (magenta(row, column)) {
        EXPECT_EQ(console::BackgroundOf(cell.attribute), 5) << "row " << row << ", column " << column;
      } else {
        EXPECT_EQ(cell, (console::ScreenCell{32, 7})) << "row " << row << ", column " << column;
      }
    }
  }
  // substr counts from 0: offset 4 and length 32 are columns 5 to 36, the ones whose attribute is
  // tested below. 0x5E is background 5 and foreground 14.
  const std::string row13 = console::testing::RowBytes(screen, 13);
  const std::string row15 = console::testing::RowBytes(screen, 15);
  EXPECT_EQ(row13.substr(4, 32), "Get Connected To Kelvo Magazine!");
  EXPECT_EQ(row15.substr(52, 15), "Editor: Tavrick");
  for (int column = 5; column <= 36; ++column) EXPECT_EQ(screen.Cell(13, column).attribute, 0x5E);
  EXPECT_EQ(screen.Cell(8, 1).character, 218);
  EXPECT_EQ(screen.Cell(8, 69).character, 191);
  EXPECT_EQ(screen.Cell(16, 1).character, 192);
  EXPECT_EQ(screen.Cell(16, 69).character, 217);
  for (int row = 9; row <= 15; ++row) {
    EXPECT_EQ(screen.Cell(row, 1).character, 179) << "row " << row;
    EXPECT_EQ(screen.Cell(row, 69).character, 179) << "row " << row;
  }
}

struct EndingKey {
  const char* name;
  std::function<void(ScriptedTerminal&)> type;
};

// Any key ends the wait, and exactly one key is taken: the one after it stays.
TEST_F(ConnectScreenTest, AnyKeyEndsTheWaitAndOnlyThatKeyIsTaken) {
  const EndingKey keys[] = {
      {"letter", [](ScriptedTerminal& t) { t.Type("q"); }},
      {"Ctrl+C", [](ScriptedTerminal& t) { t.Type("\x03"); }},
      {"Enter", [](ScriptedTerminal& t) { t.Type("\r"); }},
      {"Esc", [](ScriptedTerminal& t) { t.Type("\x1b"); }},
      {"Up", [](ScriptedTerminal& t) { t.TypeExtended(72); }},
      {"F1", [](ScriptedTerminal& t) { t.TypeExtended(59); }},
      {"a press anywhere", [](ScriptedTerminal& t) { t.Point({console::PointerKind::Press, 25, 80}); }},
  };
  for (const auto& key : keys) {
    // Each key gets its own terminal and console, so what an earlier one left in the queue cannot
    // count.
    ScriptedTerminal keyboard;
    console::Console screen(keyboard, reader::kConsoleSettings);
    key.type(keyboard);
    keyboard.Type("z");
    reader::ShowConnectScreen(screen);
    EXPECT_EQ(keyboard.KeysLeft(), 1u) << key.name;
  }
}

TEST_F(ConnectScreenTest, TheBreakKeyDoesNotEndTheWait) {
  terminal.TypeBreak();
  terminal.Type("x");
  reader::ShowConnectScreen(console);
  EXPECT_EQ(terminal.KeysLeft(), 0u);  // the wait went on to the x
}

TEST_F(ConnectScreenTest, AReleaseOrAWheelStepDoesNotEndTheWait) {
  terminal.Point({console::PointerKind::Release, 13, 10});
  terminal.Point({console::PointerKind::WheelDown, 13, 10});
  terminal.Type("x");
  reader::ShowConnectScreen(console);
  EXPECT_EQ(terminal.KeysLeft(), 0u);  // the wait went on to the x
}

TEST_F(ConnectScreenTest, KeepsWaitingWhileNoKeyComes) {
  // The script is empty, so asking for a key throws instead of waiting for ever; the exception
  // shows that the screen did ask.
  EXPECT_THROW(reader::ShowConnectScreen(console), console::testing::ScriptExhausted);
}

}  // namespace
