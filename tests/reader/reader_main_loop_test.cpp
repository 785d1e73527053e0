
/*
 * Runs the whole reader, from the connect screen through menu and viewer to the exit, against
 * scripted keys and real article files. The fixture moves into a scratch folder, the test writes
 * the articles and types its keys, and then Run plays them. A script that runs out stops the
 * reader where it waits for the next key, and the screen at that moment is what most tests
 * examine. Keys must therefore be typed before the run, starting with one that ends the connect
 * screen.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/key_codes.h"
#include "console/testing/scripted_terminal.h"
#include "console/testing/screen_dump.h"
#include "reader/console_faults.h"
#include "reader/reader_main_loop.h"
#include "reader/run_time_failure.h"
#include "tests/harness/scratch_folder.h"

namespace reader {
namespace {

namespace fs = std::filesystem;
using console::testing::RowBytes;
using console::testing::ScriptedTerminal;

using console::scan::kDown;
using console::scan::kEnd;

// Runs the reader in a folder of its own holding the articles named.
class ReaderLoopTest : public ::testing::Test {
 protected:
  // The articles are written and opened by bare file name, so the working directory decides where
  // they are found. It belongs to the whole process, which is why the old one is kept.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_.Path());
  }
  // Runs before the members are destroyed, so the process has left the scratch folder by the time
  // folder_ goes away.
  void TearDown() override { fs::current_path(previous_); }
  static void WriteArticle(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the CR LF pairs as given. The temporary stream closes at the end of the
    // statement, so the file is complete before the reader opens it.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  void WriteAllArticles() {
    for (int i = 1; i <= 4; ++i) WriteArticle("kelvo002.00" + std::to_string(i), "Article " + std::to_string(i) + "\r\n");
  }
  // Runs until the script runs out (or the reader ends) and returns how it ended.
  enum class End { Returned, ScriptExhausted };
  // The console is local, so the screen is copied into shown_ while it still exists. Only a normal
  // return closes it first; after ScriptExhausted the copy shows the screen as the reader left it
  // while waiting. Other exceptions pass through.
  End Run() {
    console::Console console(terminal_, reader::kConsoleSettings);
    RaiseOnConsoleFaults(console);
    try {
      RunReader(console);
    } catch (const console::testing::ScriptExhausted&) {
      shown_ = terminal_.Shown();
      return End::ScriptExhausted;
    }
    console.Close();
    shown_ = terminal_.Shown();
    return End::Returned;
  }

  harness::ScratchFolder folder_{"reader-loop"};
  fs::path previous_;
  ScriptedTerminal terminal_;
  console::ScreenModel shown_;
};

// Item i's bar (rows 15-19, columns 25-74) is highlighted when it is 15 on 0.
int HighlightedItem(const console::ScreenModel& screen) {
  int found = 0;
  for (int item = 1; item <= 5; ++item) {
    // Returns 0 when no bar is highlighted and -1 when more than one is, so neither can pass for
    // an item. With items 2 and 4 lit, found goes from 2 to -1.
    if (screen.Cell(14 + item, 25).attribute == 0x0F) found = found ? -1 : item;
  }
  return found;
}

TEST_F(ReaderLoopTest, FirstMenuHighlightsItem1AndDrawsFiveBarsOf50) {
  WriteAllArticles();
  terminal_.TypeCharacters("x");
  ASSERT_EQ(Run(), End::ScriptExhausted);
  EXPECT_EQ(HighlightedItem(shown_), 1);
  for (int row = 15; row <= 19; ++row) {
    EXPECT_EQ(shown_.Cell(row, 24).character, ' ');
    // Columns 24 and 75 are the neighbours of the bar. Normal colour there shows that the
    // highlight is no wider than 50 cells.
    EXPECT_EQ(shown_.Cell(row, 24).attribute, 7) << row;
    EXPECT_EQ(shown_.Cell(row, 75).attribute, 7) << row;
  }
  // Offset 24 is column 25. The 11 characters of the text and 39 blanks make up the 50 cells.
  EXPECT_EQ(RowBytes(shown_, 19).substr(24, 50), "Exit To DOS" + std::string(39, ' '));
  EXPECT_FALSE(shown_.CursorVisible());
}

TEST_F(ReaderLoopTest, DownEnterOpensTheSecondArticleWithItsWidenedTitle) {
  WriteAllArticles();
  terminal_.TypeCharacters("x");
  terminal_.TypeExtended(kDown);
  terminal_.Type("\r");
  ASSERT_EQ(Run(), End::ScriptExhausted);
  EXPECT_EQ(RowBytes(shown_, 1).substr(0, 9), "Article 2");
  EXPECT_EQ(RowBytes(shown_, 24).substr(18, 50), "Defeating CallBack Verification - Dr. Pexal [QENT]");
}

TEST_F(ReaderLoopTest, TheMenuReopensOnTheLastChoiceAndEscChoosesLikeEnter) {
  WriteAllArticles();
  terminal_.TypeCharacters("x");
  // Two steps down from item 1 reach item 3, a choice that a menu starting afresh would not show.
  terminal_.TypeExtended(kDown);
  terminal_.TypeExtended(kDown);
  terminal_.Type("\x1b");  // Esc in the menu opens item 3
  terminal_.Type("\x1b");  // Esc in the viewer returns
  ASSERT_EQ(Run(), End::ScriptExhausted);
  EXPECT_EQ(HighlightedItem(shown_), 3);
}

TEST_F(ReaderLoopTest, TheTenthPassLooksExactlyLikeTheFirst) {
  WriteAllArticles();
  terminal_.TypeCharacters("x");
  ASSERT_EQ(Run(), End::ScriptExhausted);
  const std::string first = console::testing::DumpScreen(shown_);

  // A new terminal drops the first run's screen and keys. The first screen is already saved as
  // text, since the second run overwrites shown_.
  terminal_ = ScriptedTerminal();
  terminal_.TypeCharacters("x");
  // Nine rounds of opening and leaving bring up the menu for the tenth time, and there the script
  // ends.
  for (int pass = 1; pass < 10; ++pass) {
    terminal_.Type("\r");    // open item 1
    terminal_.Type("\x1b");  // and back
  }
  ASSERT_EQ(Run(), End::ScriptExhausted);
  EXPECT_EQ(console::testing::FirstDifference(first, console::testing::DumpScreen(shown_)), "");
}

TEST_F(ReaderLoopTest, ExitToDosThanksTheReaderAndShowsTheCursorOnRow2) {
  WriteAllArticles();
  terminal_.TypeCharacters("\x03");  // Ctrl+C is an ordinary key: it ends the connect screen
  terminal_.TypeCharacters("\x03");  // and begins no menu item
  terminal_.TypeExtended(kEnd);
  terminal_.Type("\r");
  ASSERT_EQ(Run(), End::Returned);
  EXPECT_EQ(RowBytes(shown_, 1), "Thank You For Supporting ZENDRATH!" + std::string(46, ' '));
  EXPECT_EQ(shown_.Cell(1, 1).attribute, 7);
  EXPECT_EQ(RowBytes(shown_, 2), std::string(80, ' '));
  EXPECT_EQ(shown_.CursorRow(), 2);
  EXPECT_EQ(shown_.CursorColumn(), 1);
  EXPECT_TRUE(shown_.CursorVisible());
  EXPECT_EQ(terminal_.KeysLeft(), 0u);
}

TEST_F(ReaderLoopTest, TheFirstCharacterEExits) {
  WriteAllArticles();
  // The x ends the connect screen; the E is then taken by the menu and needs no Enter after it.
  terminal_.TypeCharacters("xE");
  EXPECT_EQ(Run(), End::Returned);
}

TEST_F(ReaderLoopTest, AMissingArticleEndsTheRunWithFileNotFoundAfterTheFrame) {
  WriteArticle("kelvo002.001", "one\r\n");
  terminal_.TypeCharacters("x");
  terminal_.TypeExtended(kDown);
  terminal_.Type("\r");
  // Run is not used here: its console would be destroyed as the failure passed through, and the
  // checks below need the model afterwards.
  console::Console console(terminal_, reader::kConsoleSettings);
  RaiseOnConsoleFaults(console);
  try {
    RunReader(console);
    FAIL() << "the reader did not fail";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, kFileNotFound);
  }
  const console::ScreenModel& screen = console.Model();
  // The viewer's frame is already drawn when opening the file fails, and the cursor is at (1, 1),
  // the position from which the failure report starts.
  EXPECT_EQ(screen.Cell(22, 1).character, 196);
  EXPECT_EQ(screen.Cell(22, 1).attribute, 8);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

}  // namespace
}  // namespace reader
