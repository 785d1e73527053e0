/*
 * Drives ScreenModel through its operations and checks the cells, the cursor and the pending
 * effects that follow. Rows and columns count from 1, and column 81 is where the cursor waits when
 * a row is full and its wrap is still owed. The earlier tests cover writing, scrolling and
 * clearing; the later ones also cover what a flush relies on: untouched cells, changed rows and
 * row fingerprints. ClearPendingEffects stands for the flush and sets the point from which changes
 * count.
 */
#include "console/model/screen_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/model/row_fingerprint.h"

namespace console {
namespace {

// Gives characters without colours; both ends of the column range are included, so 78 to 80 yields
// three characters.
std::string RowText(const ScreenModel& m, int row, int from = 1, int to = kColumns) {
  std::string text;
  for (int c = from; c <= to; ++c) text.push_back(static_cast<char>(m.Cell(row, c).character));
  return text;
}

TEST(Attribute, CombinesColoursAsThePcDoes) {
  struct Case {
    int foreground, background;
    int attribute;
  };
  // A foreground of 16 or more sets the blink bit, and the background keeps only its low three
  // bits: 20 on 9 is 4 + 128 + 1 * 16 = 148.
  for (const Case& c : {Case{4, 0, 4}, Case{0, 3, 48}, Case{15, 5, 95}, Case{20, 9, 148}, Case{31, 15, 255}}) {
    ScreenModel m;
    ASSERT_TRUE(m.SetColours(c.foreground, c.background));
    EXPECT_EQ(m.Attribute(), c.attribute) << c.foreground << " on " << c.background;
  }
}

TEST(Attribute, RefusesColoursOutOfRange) {
  ScreenModel m;
  EXPECT_FALSE(m.SetColours(32, 0));
  EXPECT_FALSE(m.SetColours(-1, 0));
  EXPECT_FALSE(m.SetColours(7, 16));
  // A refused call leaves the attribute as it was, here the 7 a new model starts with.
  EXPECT_EQ(m.Attribute(), 7);
}

// One row of the table: a start state, an operation, and what must follow.
struct WriteCase {
  std::string name;
  // Must be a position MoveCursor accepts under the case's window: a row inside it, or row 25.
  int startRow, startColumn;
  int windowTop, windowBottom;
  std::function<void(ScreenModel&)> operation;
  int row, column;  // cursor afterwards
  // May be null when the cursor position says enough; RunCases then skips it.
  std::function<void(const ScreenModel&)> check;
};

void RunCases(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel m;
    // The window has to come first: setting it homes the cursor and decides which rows MoveCursor
    // accepts.
    ASSERT_TRUE(m.SetScrollWindow(c.windowTop, c.windowBottom));
    ASSERT_TRUE(m.MoveCursor(c.startRow, c.startColumn));
    c.operation(m);
    EXPECT_EQ(m.CursorRow(), c.row);
    EXPECT_EQ(m.CursorColumn(), c.column);
    if (c.check) c.check(m);
  }
}

const std::string k80(80, 'x');
const std::string k100 = std::string(80, 'a') + std::string(20, 'b');

// The fit rule weighs the text's whole length against the rest of the row: three bytes from column
// 79 would end in 81, so they start on the next row, while from column 78 they end in 80 and stay.
// Control bytes count as well, so "ab" with two beeps needs four columns. Text already in column 1
// just runs on. The wrap after column 80 waits for the next character, and a line end uses it up:
// WriteTextLine of 80 characters goes from row 3 to row 4, not 5.
TEST(WriteText, DefersTheWrapAndAppliesTheFitRule) {
  RunCases({
      {"80 characters on the bottom row do not scroll", 25, 1, 1, 25,
       [](ScreenModel& m) { m.WriteText(k80); }, 25, 81,
       [](const ScreenModel& m) { EXPECT_TRUE(m.PendingScrolls().empty()); }},
      {"the next character scrolls and lands in column 1", 25, 1, 1, 25,
       [](ScreenModel& m) {
         // Leaves the cursor at 25,81 with nothing scrolled; it is the "y" that carries out the
         // owed wrap.
         m.WriteText(k80);
         m.WriteText("y");
       },
       25, 2,
       [](const ScreenModel& m) {
         EXPECT_EQ(RowText(m, 24), k80);
         EXPECT_EQ(m.Cell(25, 1).character, 'y');
         EXPECT_EQ(m.Cell(25, 2).character, ' ');
       }},
      {"three characters in column 79 start on the next row", 5, 79, 1, 25,
       [](ScreenModel& m) { m.WriteText("abc"); }, 6, 4,
       [](const ScreenModel& m) {
         EXPECT_EQ(RowText(m, 6, 1, 3), "abc");
         EXPECT_EQ(m.Cell(5, 79).character, ' ');
       }},
      {"three characters in column 78 fill 78-80", 5, 78, 1, 25,
       [](ScreenModel& m) { m.WriteText("abc"); }, 5, 81,
       [](const ScreenModel& m) { EXPECT_EQ(RowText(m, 5, 78, 80), "abc"); }},
      {"100 characters write 80 and 20", 3, 1, 1, 25, [](ScreenModel& m) { m.WriteText(k100); }, 4, 21,
       [](const ScreenModel& m) {
         EXPECT_EQ(RowText(m, 3), std::string(80, 'a'));
         EXPECT_EQ(RowText(m, 4, 1, 20), std::string(20, 'b'));
       }},
      {"an empty text in column 81 changes nothing", 5, 78, 1, 25,
       [](ScreenModel& m) {
         m.WriteText("abc");
         m.WriteText("");
       },
       5, 81, nullptr},
      {"control bytes count in the fit rule", 5, 78, 1, 25, [](ScreenModel& m) { m.WriteText("ab\a\a"); }, 6, 3,
       [](const ScreenModel& m) { EXPECT_EQ(m.PendingBeeps(), 2); }},
      {"WriteTextLine of 80 advances one row only", 3, 1, 1, 25, [](ScreenModel& m) { m.WriteTextLine(k80); }, 4, 1,
       nullptr},
      {"WriteTextLine of nothing is just the line end", 3, 7, 1, 25, [](ScreenModel& m) { m.WriteTextLine(""); }, 4,
       1, nullptr},
      {"byte 8 is a glyph", 2, 1, 1, 25, [](ScreenModel& m) { m.WriteText("a\bb"); }, 2, 4,
       [](const ScreenModel& m) { EXPECT_EQ(m.Cell(2, 2).character, 8); }},
  });
}

// A tab runs to the next column that is one past a multiple of eight: from 1 or 8 to 9, and from
// 73 to 81, the full-row position. Codes 28 and 29 pass over the ends of rows but stay put at
// 25,80 and 1,1 instead of scrolling, and 30 does not leave the window through its top.
TEST(WriteText, ControlCodes) {
  RunCases({
      {"tab from column 1 writes eight blanks", 2, 1, 1, 25, [](ScreenModel& m) { m.WriteText("\t"); }, 2, 9,
       [](const ScreenModel& m) { EXPECT_FALSE(m.Untouched(CellIndex(2, 8))); }},
      {"tab from column 8 writes one blank", 2, 8, 1, 25, [](ScreenModel& m) { m.WriteText("\t"); }, 2, 9, nullptr},
      {"tab from column 73 fills to 80", 2, 73, 1, 25, [](ScreenModel& m) { m.WriteText("\t"); }, 2, 81, nullptr},
      {"LF is a new line", 2, 5, 1, 25, [](ScreenModel& m) { m.WriteText("a\nb"); }, 3, 2,
       [](const ScreenModel& m) { EXPECT_EQ(m.Cell(3, 1).character, 'b'); }},
      {"CR is a new line too", 2, 5, 1, 25, [](ScreenModel& m) { m.WriteText("a\rb"); }, 3, 2, nullptr},
      {"11 goes to the window's top", 9, 5, 4, 12, [](ScreenModel& m) { m.WriteText("\v"); }, 4, 1, nullptr},
      {"12 blanks the window only", 9, 5, 1, 24,
       [](ScreenModel& m) {
         // Row 25 lies outside the window 1-24 yet can be written, which gives the form feed
         // something it must leave alone.
         m.MoveCursor(25, 1);
         m.WriteText("zz");
         m.MoveCursor(3, 3);
         m.WriteText("qq\f");
       },
       1, 1,
       [](const ScreenModel& m) {
         EXPECT_EQ(m.Cell(3, 3).character, ' ');
         EXPECT_EQ(m.Cell(25, 1).character, 'z');
       }},
      {"28 moves right", 2, 5, 1, 25, [](ScreenModel& m) { m.WriteText("\x1c"); }, 2, 6, nullptr},
      {"28 from column 80 goes to the next row", 2, 80, 1, 25, [](ScreenModel& m) { m.WriteText("\x1c"); }, 3, 1,
       nullptr},
      {"28 on the bottom row stays", 25, 80, 1, 25, [](ScreenModel& m) { m.WriteText("\x1c"); }, 25, 80, nullptr},
      {"29 from column 1 goes up to column 80", 3, 1, 1, 25, [](ScreenModel& m) { m.WriteText("\x1d"); }, 2, 80,
       nullptr},
      {"29 on the top row stays in column 1", 1, 1, 1, 25, [](ScreenModel& m) { m.WriteText("\x1d"); }, 1, 1, nullptr},
      {"30 moves up inside the window", 5, 4, 2, 10, [](ScreenModel& m) { m.WriteText("\x1e"); }, 4, 4, nullptr},
      {"30 on the top row stays", 2, 4, 2, 10, [](ScreenModel& m) { m.WriteText("\x1e"); }, 2, 4, nullptr},
      {"31 moves down", 5, 4, 2, 10, [](ScreenModel& m) { m.WriteText("\x1f"); }, 6, 4, nullptr},
      {"31 outside the window stays", 25, 4, 2, 10, [](ScreenModel& m) { m.WriteText("\x1f"); }, 25, 4, nullptr},
  });
}

TEST(NewLine, Row25OutsideTheWindowScrollsTheWindowAndStays) {
  ScreenModel m;
  ASSERT_TRUE(m.SetScrollWindow(1, 24));
  ASSERT_TRUE(m.MoveCursor(1, 1));
  m.WriteText("top");
  ASSERT_TRUE(m.MoveCursor(24, 1));
  m.WriteText("bottom");
  ASSERT_TRUE(m.MoveCursor(25, 1));
  m.WriteText("status");
  m.WriteTextLine("!");
  // The line end on row 25 scrolls rows 1-24 and takes the cursor to the window's bottom row, so
  // "bottom" moves from 24 to 23 while the status row keeps its text.
  EXPECT_EQ(m.CursorRow(), 24);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(RowText(m, 23, 1, 6), "bottom");
  EXPECT_EQ(RowText(m, 24, 1, 6), "      ");
  EXPECT_EQ(RowText(m, 25, 1, 7), "status!");
  ASSERT_EQ(m.PendingScrolls().size(), 1u);
  EXPECT_EQ(m.PendingScrolls()[0], (ScrollRecord{1, 24, 1}));
}

TEST(NewLine, ScrollFillsTheNewRowInTheCurrentAttribute) {
  ScreenModel m;
  m.SetColours(4, 1);
  m.MoveCursor(25, 1);
  m.WriteTextLine("x");
  // The row that comes in takes the attribute in force, 4 + 1 * 16 = 20, not the starting 7.
  EXPECT_EQ(m.Cell(25, 1), (ScreenCell{32, AttributeFor(4, 1)}));
  EXPECT_EQ(m.Cell(24, 1), (ScreenCell{'x', AttributeFor(4, 1)}));
}

TEST(NewLine, AOneRowWindowIsBlanked) {
  ScreenModel m;
  ASSERT_TRUE(m.SetScrollWindow(5, 5));
  // No MoveCursor is needed, since setting the window put the cursor at 5,1. Scrolling a single
  // row has nowhere to move it, so "abc" just gives way to blanks.
  m.WriteText("abc");
  m.WriteTextLine("");
  EXPECT_EQ(m.CursorRow(), 5);
  EXPECT_EQ(RowText(m, 5, 1, 3), "   ");
}

TEST(ClearWindow, BlanksRow25OutsideTheWindowTooButFormFeedDoesNot) {
  ScreenModel m;
  m.MoveCursor(25, 1);
  m.WriteText("keep");
  ASSERT_TRUE(m.SetScrollWindow(1, 24));
  m.WriteText("\f");
  EXPECT_EQ(RowText(m, 25, 1, 4), "keep");
  m.SetColours(0, 3);
  // Unlike the form feed, this reaches row 25 outside the window. It fills with the current
  // attribute, 0 + 3 * 16 = 48, and homes the cursor.
  m.ClearWindow();
  EXPECT_EQ(m.Cell(25, 1), (ScreenCell{32, 48}));
  EXPECT_EQ(m.Cell(1, 1), (ScreenCell{32, 48}));
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorColumn(), 1);
}

TEST(MoveCursor, ValidRowsAreTheWindowsAndRow25OutsideIt) {
  ScreenModel m;
  ASSERT_TRUE(m.SetScrollWindow(3, 10));
  struct Case {
    int row, column;
    bool valid;
  };
  // Rows 2 and 11 lie just beyond the window's edges and are refused, while row 25 is accepted
  // from outside it. Column 81 can be reached by filling a row but not by a move.
  for (const Case& c : {Case{3, 1, true}, Case{10, 80, true}, Case{25, 1, true}, Case{2, 1, false},
                        Case{11, 1, false}, Case{0, 1, false}, Case{5, 0, false}, Case{5, 81, false}}) {
    EXPECT_EQ(m.MoveCursor(c.row, c.column), c.valid) << c.row << "," << c.column;
  }
  ASSERT_TRUE(m.SetScrollWindow(1, 25));
  EXPECT_TRUE(m.MoveCursor(25, 1));
}

TEST(SetScrollWindow, ChecksItsBoundsAndHomesTheCursor) {
  ScreenModel m;
  EXPECT_FALSE(m.SetScrollWindow(0, 5));
  // A top past the bottom is refused; equal bounds are allowed, as the one-row window above shows.
  EXPECT_FALSE(m.SetScrollWindow(6, 5));
  EXPECT_FALSE(m.SetScrollWindow(1, 26));
  EXPECT_TRUE(m.SetScrollWindow(4, 9));
  EXPECT_EQ(m.CursorRow(), 4);
  EXPECT_EQ(m.CursorColumn(), 1);
}

TEST(LoadScreenImage, ReplacesEveryCellAndNothingElse) {
  ScreenModel m;
  m.SetColours(4, 0);
  m.MoveCursor(7, 9);
  std::array<ScreenCell, kCellCount> image;
  // With 2000 cells the pattern runs through all 256 byte values, control codes included; the last
  // cell holds 1999 % 256 = 207.
  for (int i = 0; i < kCellCount; ++i) image[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 256), 15};
  image[0] = {13, 0x9E};  // a control code is just a glyph here
  m.LoadScreenImage(image);
  EXPECT_EQ(m.Cell(1, 1), (ScreenCell{13, 0x9E}));
  EXPECT_EQ(m.Cell(25, 80), image[kCellCount - 1]);
  EXPECT_EQ(m.CursorRow(), 7);
  EXPECT_EQ(m.CursorColumn(), 9);
  EXPECT_EQ(m.Attribute(), 4);
  EXPECT_TRUE(m.PendingScrolls().empty());
  // Loaded cells count as written, although no text went through the cursor.
  EXPECT_FALSE(m.Untouched(0));
}

TEST(Untouched, OnlyWrittenCellsLoseTheStartContentAndScrollsCarryIt) {
  ScreenModel m;
  m.MoveCursor(25, 1);
  m.WriteText("ab");
  EXPECT_TRUE(m.Untouched(CellIndex(24, 1)));
  EXPECT_FALSE(m.Untouched(CellIndex(25, 1)));
  // The marks travel with the cells: "ab" arrives at 24,1 and 24,2 as written, and 24,3 stays
  // untouched because it was 25,3 before. The row that comes in holds real blanks, so it counts as
  // written.
  m.WriteTextLine("");  // scrolls the whole screen
  EXPECT_FALSE(m.Untouched(CellIndex(24, 1)));
  EXPECT_TRUE(m.Untouched(CellIndex(24, 3)));
  EXPECT_FALSE(m.Untouched(CellIndex(25, 3)));  // the fresh blank row
}

TEST(Echo, WrapsAtOnceAfterColumn80AndBackspaceStopsAtColumn1) {
  ScreenModel m;
  m.MoveCursor(3, 80);
  // WriteText would leave the cursor waiting in column 81 here; an echoed glyph moves it to the
  // next row at once.
  m.EchoGlyph('z');
  EXPECT_EQ(m.CursorRow(), 4);
  EXPECT_EQ(m.CursorColumn(), 1);
  // Does not climb back to the "z" at the end of row 3.
  m.EchoBackspace();
  EXPECT_EQ(m.CursorColumn(), 1);
  m.MoveCursor(25, 80);
  // The immediate wrap on the bottom row scrolls, so the "q" is already on row 24 when the call
  // returns.
  m.EchoGlyph('q');
  EXPECT_EQ(m.CursorRow(), 25);
  EXPECT_EQ(m.Cell(24, 80).character, 'q');
}

TEST(WritePlain, KeepsColoursAndScrollsTheWholeScreenOnRow25) {
  ScreenModel m;
  ASSERT_TRUE(m.SetScrollWindow(1, 24));
  m.SetColours(14, 5);
  m.MoveCursor(1, 1);
  m.WriteText("HEADER");
  m.MoveCursor(25, 1);
  m.WriteText("xxxxxxxx");
  m.SetColours(7, 0);
  m.MoveCursor(25, 3);
  // The first CR only returns to column 1, whereas in WriteText it would be a new line, and "AB"
  // replaces two of the x's. The CR LF then scrolls all 25 rows in spite of the window 1-24: row
  // 24 becomes "ABxxxxxx", and "CD" leaves the cursor in column 3.
  m.WritePlain("\rAB\r\nCD");
  EXPECT_EQ(m.Cell(24, 1), (ScreenCell{'A', AttributeFor(14, 5)}));  // row 25 moved up, its colours kept
  EXPECT_EQ(m.Cell(24, 3).character, 'x');
  EXPECT_EQ(m.Cell(25, 1).character, 'C');
  EXPECT_EQ(m.CursorRow(), 25);
  EXPECT_EQ(m.CursorColumn(), 3);
  EXPECT_NE(RowText(m, 1, 1, 6), "HEADER");  // the top row left the screen
}

TEST(WritePlain, GlyphsTakeTheCellsColours) {
  ScreenModel m;
  m.SetColours(13, 0);
  m.MoveCursor(2, 1);
  m.WriteText("     ");
  m.SetColours(7, 0);
  m.MoveCursor(2, 1);
  // The current attribute is 7, but these cells were written in 13, and 13 is what the "H" shows.
  m.WritePlain("Hi");
  EXPECT_EQ(m.Cell(2, 1), (ScreenCell{'H', 13}));
  EXPECT_EQ(m.Cell(2, 3), (ScreenCell{' ', 13}));
}

// The rows as bits, for comparing with ChangedRows.
std::uint32_t Rows(std::initializer_list<int> rows) {
  std::uint32_t bits = 0;
  // Bit n stands for row n, so bit 0 stays clear; rows 3 and 4 give 8 + 16 = 24.
  for (const int row : rows) bits |= std::uint32_t{1} << row;
  return bits;
}

std::uint32_t RowsFrom(int top, int bottom) {
  std::uint32_t bits = 0;
  for (int row = top; row <= bottom; ++row) bits |= std::uint32_t{1} << row;
  return bits;
}

TEST(ChangedRows, AreTheRowsWhoseCellsTookOtherValuesSinceTheLastFlush) {
  // Each from a screen of blanks and a row 5 of text, already flushed.
  struct Case {
    const char* what;
    std::function<void(ScreenModel&)> operation;
    std::uint32_t changed;
  };
  const std::string text5 = "row five" + std::string(72, ' ');
  // A row is reported when a write alters a character or a colour in it, so the same text again,
  // or blanks over equal blanks, report nothing. A scroll is coarser: it reports the whole window,
  // even rows that were blank before and after.
  const std::vector<Case> cases = {
      {"nothing", [](ScreenModel&) {}, 0},
      {"cursor, colours and window", [](ScreenModel& m) {
         m.MoveCursor(9, 9);
         m.SetColours(14, 1);
         m.ShowCursor(false);
         m.SetScrollWindow(2, 20);
       }, 0},
      {"row 5 written again as it is", [&](ScreenModel& m) {
         m.MoveCursor(5, 1);
         m.WriteText(text5);
       }, 0},
      {"a clear of a clear screen", [](ScreenModel& m) {
         m.MoveCursor(5, 1);
         // Turns row 5 blank, so the clear that follows finds blanks everywhere and adds no other
         // row.
         m.WriteText(std::string(80, ' '));
         m.ClearWindow();
       }, Rows({5})},
      {"one glyph in row 7", [](ScreenModel& m) {
         m.MoveCursor(7, 40);
         m.WriteText("x");
       }, Rows({7})},
      {"the same glyph in another colour", [](ScreenModel& m) {
         m.MoveCursor(5, 1);
         m.SetColours(15, 0);
         m.WriteText("r");
       }, Rows({5})},
      {"text wrapped from row 3 into row 4", [](ScreenModel& m) {
         m.MoveCursor(3, 1);
         m.WriteText(std::string(100, 'y'));
       }, Rows({3, 4})},
      {"a tab's blanks over blanks", [](ScreenModel& m) {
         m.MoveCursor(9, 1);
         m.WriteText("\t");
       }, 0},
      {"a new line on the window's bottom row scrolls it", [](ScreenModel& m) {
         m.MoveCursor(25, 1);
         m.WriteTextLine("");
       }, RowsFrom(1, 25)},
      {"a screen image", [](ScreenModel& m) {
         // These cells hold character 0 in attribute 0, not the blank 32 in attribute 7, so they
         // differ in every row.
         std::array<ScreenCell, kCellCount> image{};
         m.LoadScreenImage(image);
       }, RowsFrom(1, 25)},
      {"an echoed glyph", [](ScreenModel& m) {
         m.MoveCursor(12, 3);
         m.EchoGlyph('e');
       }, Rows({12})},
      {"plain text", [](ScreenModel& m) {
         m.MoveCursor(14, 1);
         m.WritePlain("p");
       }, Rows({14})},
  };
  for (const Case& c : cases) {
    ScreenModel m;
    EXPECT_EQ(m.ChangedRows(), RowsFrom(1, 25)) << "a model never flushed";
    // Turns the untouched cells into written blanks. Without it, the tab case would report row 9,
    // since a blank written over an untouched cell counts as a change.
    m.ClearWindow();
    m.MoveCursor(5, 1);
    m.WriteText(text5);
    m.ClearPendingEffects();
    EXPECT_EQ(m.ChangedRows(), 0u);
    c.operation(m);
    EXPECT_EQ(m.ChangedRows(), c.changed) << c.what;
  }
}

TEST(ChangedRows, AnUntouchedCellWrittenAsTheBlankItStandsForHasChanged) {
  // The terminal still shows the earlier output there, not the blank.
  ScreenModel m;
  // There is no ClearWindow before this, so the cells are still untouched: a flush resets the
  // changed rows but does not make the cells written.
  m.ClearPendingEffects();
  m.MoveCursor(6, 1);
  m.WriteText(" ");
  EXPECT_EQ(m.ChangedRows(), Rows({6}));
  EXPECT_FALSE(m.Untouched(CellIndex(6, 1)));
}

TEST(Fingerprint, IsAlwaysThatOfTheRowsCellsHoweverTheyWereWritten) {
  std::mt19937 random(31);
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  ScreenModel m;
  m.ClearWindow();
  for (int step = 0; step < 3000; ++step) {
    m.MoveCursor(number(1, 25), number(0, 1) == 0 ? 1 : number(1, 80));
    m.SetColours(number(0, 31), number(0, 7));
    // Half the texts are exactly 80 long and half the starts are in column 1, so whole-row writes
    // come up often, next to partial rows, empty texts and wraps.
    std::string text(static_cast<std::size_t>(number(0, 1) == 0 ? 80 : number(0, 100)), ' ');
    // About one byte in 21 is a control code, which brings line ends, clears and cursor moves into
    // the middle of a text.
    for (char& c : text) c = static_cast<char>(number(0, 20) == 0 ? number(0, 31) : number(32, 255));
    if (number(0, 9) == 0) {
      m.WriteTextLine(text);
    } else {
      m.WriteText(text);
    }
    for (int row = 1; row <= kRows; ++row) {
      // Cells lie row by row, so the kColumns cells from column 1 on are exactly this row.
      const std::span<const ScreenCell, kColumns> cells(&m.Cells()[static_cast<std::size_t>(CellIndex(row, 1))],
                                                        kColumns);
      // All rows are compared with a fingerprint computed afresh, because a scroll or a clear
      // alters rows other than the one the text began in.
      ASSERT_EQ(m.Fingerprint(row), RowFingerprint(cells)) << "row " << row << " after step " << step;
    }
    // Flushing after about a quarter of the steps lets later writes run both with changes pending
    // and right after a flush.
    if (number(0, 3) == 0) m.ClearPendingEffects();
  }
}

}  // namespace
}  // namespace console
