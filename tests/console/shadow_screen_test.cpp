// The shadow screen: what it claims the terminal shows after scrolls,
// paintings and forgetting, and which cells it says need paint.
#include "console/output/shadow_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

using Holds = ShadowScreen::Holds;

// A model whose row r is the letter 'a' + r - 1 in every cell.
ScreenModel LetterRows() {
  ScreenModel model;
  for (int row = 1; row <= kRows; ++row) {
    model.MoveCursor(row, 1);
    model.WriteText(std::string(kColumns, static_cast<char>('a' + row - 1)));
  }
  return model;
}

// Each row of the shadow written as one letter: its cells' character when
// all are known and the same, '?' when unknown, '#' for earlier output,
// '*' for a mixture. What the shadow says of whole rows is checked against
// their cells on the way.
std::string Rows(const ShadowScreen& shadow) {
  std::string rows;
  for (int row = 1; row <= kRows; ++row) {
    const int first = CellIndex(row, 1);
    char letter = 0;
    bool allKnown = true;
    bool anyEarlier = false;
    for (int index = first; index < first + kColumns; ++index) {
      char here = '?';
      if (shadow.HoldsAt(index) == Holds::Earlier) here = '#';
      if (shadow.HoldsAt(index) == Holds::Known) here = static_cast<char>(shadow.ShownAt(index).character);
      letter = letter == 0 || letter == here ? here : '*';
      allKnown = allKnown && shadow.HoldsAt(index) == Holds::Known;
      anyEarlier = anyEarlier || shadow.HoldsAt(index) == Holds::Earlier;
    }
    EXPECT_EQ(shadow.RowKnown(row), allKnown) << "row " << row;
    EXPECT_EQ(shadow.RowHasEarlierOutput(row), anyEarlier) << "row " << row;
    rows.push_back(letter);
  }
  return rows;
}

ShadowScreen Painted(const ScreenModel& model) {
  ShadowScreen shadow(false);
  for (int row = 1; row <= kRows; ++row) shadow.Settle(model, row);
  return shadow;
}

TEST(ShadowScreen, ScrollsMoveRowsAsTheTerminalDoes) {
  struct Case {
    const char* what;
    int top, bottom, lines;
    std::optional<ScreenCell> incoming;
    std::string expected;
  };
  const ScreenCell blank{32, 0x07};
  const std::vector<Case> cases = {
      {"whole screen up one, erased known", 1, 25, 1, blank, "bcdefghijklmnopqrstuvwxy "},
      {"whole screen up one, colours unknown", 1, 25, 1, std::nullopt, "bcdefghijklmnopqrstuvwxy?"},
      {"a window up two", 3, 8, 2, blank, "abefgh  ijklmnopqrstuvwxy"},
      {"a window down one", 3, 8, -1, std::nullopt, "ab?cdefgijklmnopqrstuvwxy"},
      {"rows 1-21 down three", 1, 21, -3, blank, "   abcdefghijklmnopqrvwxy"},
  };
  const ScreenModel model = LetterRows();
  for (const Case& c : cases) {
    ShadowScreen shadow = Painted(model);
    shadow.Scroll(c.top, c.bottom, c.lines, c.incoming);
    EXPECT_EQ(Rows(shadow), c.expected) << c.what;
  }
}

// Rows with earlier output or unknown cells among known ones: each kind of
// row must arrive whole wherever a scroll takes it, over every other kind.
TEST(ShadowScreen, RowsNotAllKnownMoveWithWhatTheyHold) {
  struct Case {
    const char* what;
    int top, bottom, lines;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"whole screen up one", 1, 25, 1, "b#d?fghijklmnopqrstuvwxy "},
      {"whole screen down one", 1, 25, -1, " ab#d?fghijklmnopqrstuvwx"},
      {"a window up two", 2, 7, 2, "ad?fg  hijklmnopqrstuvwxy"},
      {"a window down two", 2, 7, -2, "a  b#d?hijklmnopqrstuvwxy"},
  };
  const ScreenModel model = LetterRows();
  for (const Case& c : cases) {
    ShadowScreen shadow(true);
    for (int row = 1; row <= kRows; ++row) {
      if (row != 3) shadow.Settle(model, row);
    }
    shadow.ForgetRows(5, 5);
    ASSERT_EQ(Rows(shadow), "ab#d?fghijklmnopqrstuvwxy");
    shadow.Scroll(c.top, c.bottom, c.lines, ScreenCell{32, 0x07});
    EXPECT_EQ(Rows(shadow), c.expected) << c.what;
  }
}

TEST(ShadowScreen, EarlierOutputStaysWhereTheModelLeavesCellsUntouched) {
  ScreenModel model;
  model.MoveCursor(2, 11);
  model.WriteText("hello");  // row 2, columns 11-15
  ShadowScreen shadow(true);
  EXPECT_FALSE(shadow.NeedsPaint(model, CellIndex(2, 10))) << "untouched: the earlier output may stay";
  EXPECT_TRUE(shadow.NeedsPaint(model, CellIndex(2, 11))) << "written over";
  shadow.Settle(model, 2);
  EXPECT_EQ(shadow.HoldsAt(CellIndex(2, 10)), Holds::Earlier);
  EXPECT_EQ(shadow.HoldsAt(CellIndex(2, 11)), Holds::Known);
  EXPECT_EQ(shadow.ShownAt(CellIndex(2, 11)).character, 'h');
  EXPECT_FALSE(shadow.NeedsPaint(model, CellIndex(2, 11)));
  EXPECT_TRUE(shadow.RowHasEarlierOutput(2));
  EXPECT_FALSE(shadow.RowKnown(2));
  EXPECT_FALSE(shadow.RowShows(model, 2)) << "a row with earlier output is not all known";
  // The earlier output moves with a scroll, and a row that scrolls in
  // carries none.
  shadow.Scroll(1, 25, 1, ScreenCell{32, 0x07});
  EXPECT_EQ(shadow.HoldsAt(CellIndex(1, 10)), Holds::Earlier);
  EXPECT_EQ(shadow.ShownAt(CellIndex(1, 11)).character, 'h');
  EXPECT_FALSE(shadow.RowHasEarlierOutput(25));
}

TEST(ShadowScreen, UnknownAndChangedCellsNeedPaintKnownSameOnesDoNot) {
  ScreenModel model = LetterRows();
  ShadowScreen shadow(false);
  EXPECT_TRUE(shadow.NeedsPaint(model, CellIndex(4, 4))) << "unknown";
  shadow.Settle(model, 4);
  EXPECT_FALSE(shadow.NeedsPaint(model, CellIndex(4, 4)));
  EXPECT_TRUE(shadow.RowShows(model, 4));
  model.MoveCursor(4, 4);
  model.WriteText("X");
  EXPECT_TRUE(shadow.NeedsPaint(model, CellIndex(4, 4))) << "changed";
  EXPECT_FALSE(shadow.RowShows(model, 4));
  shadow.ForgetRows(4, 4);
  EXPECT_FALSE(shadow.RowKnown(4));
}

TEST(ShadowScreen, FingerprintsFollowTheirRowsAndChangeWithThem) {
  const ScreenModel model = LetterRows();
  ShadowScreen shadow = Painted(model);
  const std::uint64_t rowC = shadow.Fingerprint(3);
  EXPECT_EQ(rowC, RowFingerprint(shadow.ShownRow(3)));
  EXPECT_NE(rowC, shadow.Fingerprint(4));
  shadow.Scroll(1, 25, 1, ScreenCell{32, 0x07});
  EXPECT_EQ(shadow.Fingerprint(2), rowC) << "row c moved up to row 2";
  EXPECT_EQ(shadow.Fingerprint(25), RowFingerprint(shadow.ShownRow(25))) << "the row that came in";

  ScreenModel changed = model;
  changed.MoveCursor(2, 80);
  changed.WriteText("!");
  shadow.Settle(changed, 2);
  EXPECT_NE(shadow.Fingerprint(2), rowC);
  EXPECT_EQ(shadow.Fingerprint(2), RowFingerprint(shadow.ShownRow(2)));
}

}  // namespace
}  // namespace console
