// RunMenu over a scripted keyboard: what the bars look like, which item comes
// back for a key sequence, and which parameters end the run.
#include "reader/run_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/testing/screen_dump.h"
#include "console/testing/scripted_terminal.h"
#include "reader/console_faults.h"
#include "reader/reader_main_loop.h"
#include "reader/run_time_failure.h"

namespace {

using console::Console;
using console::ConsoleSettings;
using console::ScreenModel;
using console::testing::DumpScreen;
using console::testing::FirstDifference;
using console::testing::RowBytes;
using console::testing::ScriptedTerminal;
using console::testing::ScriptExhausted;

// Run reports three kinds of outcome through one int, so these two values must stay distinct from
// the failure numbers it can also return.
constexpr int kReturned = 0;
constexpr int kStillWaiting = -1;

using namespace console::scan;

// An attribute byte holds the foreground in its low four bits and the background from bit 4 up, so
// 0 on 3 is 0x30 and 12 on 0 is 0x0C.
constexpr std::uint8_t kNormal = 0x07;     // 7 on 0
constexpr std::uint8_t kHighlight = 0x0F;  // 15 on 0
constexpr std::uint8_t kMatched = 0x0C;    // 12 on 0
constexpr std::uint8_t kCaller = 0x30;     // 0 on 3, the colours in force at the call

// Slot 0 is the title, empty here, and the items count from slot 1, so an item's number is also
// its index. Item 2 is the longest at 50 characters and sets the bar width the tests expect. The
// list comes back by value because RunMenu widens the strings it is given; a fresh call yields the
// narrow texts again.
std::vector<std::string> ReaderItems() {
  return {"",
          "A Note From The Editor          - Tavrick",
          "Defeating CallBack Verification - Dr. Pexal [QENT]",
          "The Art Of Hacking              - Lumox [KYR]",
          "Disk Bombs                      - Lumox [KYR]",
          "Exit To DOS"};
}

// A key script: plain characters as one-byte strings, scan codes as extended keys.
struct Key {
  // One keystroke as the script supplies it: a single byte for a plain key, or a zero byte
  // followed by the scan code for an extended one.
  std::string bytes;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe a Key parameter.
// Bytes go out as numbers because the leading zero of an extended key is not printable, and
// through unsigned char so that codes above 127 do not come out negative.
void PrintTo(const Key& key, std::ostream* out) {
  for (char byte : key.bytes) *out << static_cast<int>(static_cast<unsigned char>(byte)) << ' ';
}
Key Char(char c) { return {std::string(1, c)}; }
// The braces select the initializer-list constructor, which keeps the zero as a real first
// character. With parentheses the zero would be taken as a repeat count and the string would be
// empty.
Key Extended(int scanCode) { return {std::string{'\0', static_cast<char>(scanCode)}}; }

// The reader's console over a script, with the reader's fault rule, in the
// colours the main loop sets before the menu.
struct MenuScreen {
  // Members are built in declaration order, so the terminal has to stand before the console that
  // is constructed from it; it is also destroyed after it.
  ScriptedTerminal terminal;
  Console console{terminal, reader::kConsoleSettings};

  // Faults are turned into exceptions before the first console call. The colours 0 on 3 differ
  // from the bar colours the tests pass, so text written in the caller's colours can be told from
  // text written in the menu's. With no keys given, the menu's first wait runs out of script.
  explicit MenuScreen(const std::vector<Key>& keys = {}) {
    reader::RaiseOnConsoleFaults(console);
    console.SetColours(0, 3);
    for (const Key& key : keys) terminal.Type(key.bytes);
  }

  // kReturned, kStillWaiting (the script ran out while the menu waited), or
  // the run-time failure number.
  int Run(std::vector<std::string>& items, float row, float column, float foreground, float background,
          float& choice) {
    // An exception of another type is not caught here and fails the test. Since items and choice
    // are references, a test can still inspect what the menu had done to them before it was
    // interrupted.
    try {
      reader::RunMenu(console, items, row, column, foreground, background, choice);
      return kReturned;
    } catch (const ScriptExhausted&) {
      // Running out of script is how a test sees that the menu did not end: a real menu would go
      // on waiting at this point.
      return kStillWaiting;
    } catch (const reader::RunTimeFailure& failure) {
      return failure.number;
    }
  }

  const ScreenModel& Model() const { return console.Model(); }
};

std::string TextAt(const ScreenModel& model, int row, int column, int width) {
  // Screen columns count from 1 and string offsets from 0: column 25 with width 50 takes offsets
  // 24 to 73, which are columns 25 to 74.
  return RowBytes(model, row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(width));
}

// The attribute shared by every cell of the span, or -1 when they differ.
int AttributeOf(const ScreenModel& model, int row, int column, int width) {
  const std::uint8_t first = model.Cell(row, column).attribute;
  for (int c = column; c < column + width; ++c) {
    // An attribute is a byte from 0 to 255, so -1 cannot be mistaken for one and a mixed span
    // fails a comparison with an expected colour.
    if (model.Cell(row, c).attribute != first) return -1;
  }
  return first;
}

// GoogleTest appends this name to the test's own, so names within one instantiation must be unique
// and made of letters, digits or underscores.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& caseInfo) {
  return caseInfo.param.name;
}

// Searches row by row, so text broken across two rows is not found. The tests use it to show that
// something is absent from the whole screen.
bool ScreenShows(const ScreenModel& model, const std::string& text) {
  for (int row = 1; row <= console::kRows; ++row) {
    if (RowBytes(model, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The reader's five bars on rows 15-19, 50 columns from column 25, each in
// its expected attribute.
void ExpectReaderBars(const ScreenModel& model, const std::vector<std::uint8_t>& attributes) {
  // The expected texts come from a fresh list, not from the one the menu changed, so a menu that
  // damaged its strings cannot agree with itself.
  const std::vector<std::string> texts = ReaderItems();
  for (int item = 1; item <= 5; ++item) {
    const int row = 14 + item;
    // Item 1 is "A Note From The Editor          - Tavrick", shorter than 50, and is padded with
    // blanks. The padding is compared too, since the bar has to cover its full width.
    std::string widened = texts[static_cast<std::size_t>(item)];
    widened.resize(50, ' ');
    EXPECT_EQ(TextAt(model, row, 25, 50), widened) << "item " << item;
    EXPECT_EQ(AttributeOf(model, row, 25, 50), attributes[static_cast<std::size_t>(item - 1)]) << "item " << item;
    // Columns 24 and 75 border the bar's 25 to 74. A bar that starts early or runs one cell too
    // long shows up here.
    EXPECT_TRUE(model.Untouched(console::CellIndex(row, 24))) << "row " << row;
    EXPECT_TRUE(model.Untouched(console::CellIndex(row, 75))) << "row " << row;
  }
}

// Enter is the sole key, so this is the menu as first drawn, with the starting item highlighted
// and the other four in the colours passed in.
TEST(RunMenu, DrawsTheReadersMenuAsFiftyColumnBars) {
  MenuScreen screen({Char('\r')});
  std::vector<std::string> items = ReaderItems();
  float choice = 1;

  ASSERT_EQ(screen.Run(items, 15, 25, 7, 0, choice), kReturned);

  EXPECT_EQ(choice, 1.0f);
  ExpectReaderBars(screen.Model(), {kHighlight, kNormal, kNormal, kNormal, kNormal});
  // Widening starts at slot 1: an empty title stays empty.
  EXPECT_EQ(items[0], "");
  for (std::size_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(items[i].size(), 50u) << "slot " << i;
    // Searching backwards from position 0 can match at position 0 alone, which makes this a
    // starts-with test.
    EXPECT_EQ(items[i].rfind(ReaderItems()[i], 0), 0u) << "slot " << i << " keeps its text in front";
  }
  // Rows 14 and 20 lie just above and below the five bars. Row 14 is where a title would go, and
  // an empty one must leave it alone.
  for (int row : {14, 20}) EXPECT_TRUE(screen.Model().Untouched(console::CellIndex(row, 25))) << "row " << row;
  // Cursor just after the highlight bar; the bar colours left in force.
  EXPECT_EQ(screen.Model().CursorRow(), 15);
  EXPECT_EQ(screen.Model().CursorColumn(), 75);
  EXPECT_EQ(screen.Model().Foreground(), 7);
  EXPECT_EQ(screen.Model().Background(), 0);
}

// A start item, a key script that ends the menu, and the item expected back. Item numbers are
// floats because RunMenu takes its choice as one.
struct MoveCase {
  const char* name;
  float startChoice;
  std::vector<Key> keys;
  float expectedChoice;
};
// Shows the case by name in a failure message, where GoogleTest would otherwise dump the bytes of
// the struct.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }


// GoogleTest wants one fixture class per suite, so tests with a parameter cannot join the plain
// RunMenu suite and get a class of their own for each parameter type.
class RunMenuMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(RunMenuMoves, EndsWithTheHighlightedItem) {
  const MoveCase& c = GetParam();
  MenuScreen screen(c.keys);
  std::vector<std::string> items = ReaderItems();
  float choice = c.startChoice;

  ASSERT_EQ(screen.Run(items, 15, 25, 7, 0, choice), kReturned);

  EXPECT_EQ(choice, c.expectedChoice);
  // The whole script must be used up. A menu that returned early, on a movement key for example,
  // would leave keys behind.
  EXPECT_EQ(screen.terminal.KeysLeft(), 0u);
  // One bar is highlighted and the rest are normal, so a move that forgot to repaint the bar it
  // left would fail. An expected choice of 2 sets index 1.
  std::vector<std::uint8_t> attributes(5, kNormal);
  attributes[static_cast<std::size_t>(c.expectedChoice) - 1] = kHighlight;
  ExpectReaderBars(screen.Model(), attributes);
}

// With five items, Up from 1 gives 5 and Down from 5 gives 1; SeveralMoves goes 1, 2, 3, 4 and
// back to 3. The two ExtendedEnds cases have no plain Enter after them, so codes 13 and 27 must
// end the menu as second bytes as well. Plain 2, 8 and 1 are ordinary characters that begin no
// item here, and the lower-case d does not find the items starting with D.
INSTANTIATE_TEST_SUITE_P(
    Keys, RunMenuMoves,
    ::testing::Values(
        MoveCase{"EnterAtOnce", 3, {Char('\r')}, 3}, MoveCase{"EscChoosesLikeEnter", 3, {Char('\x1b')}, 3},
        MoveCase{"Down", 1, {Extended(kDown), Char('\r')}, 2}, MoveCase{"Up", 3, {Extended(kUp), Char('\r')}, 2},
        MoveCase{"UpFromFirstWrapsToLast", 1, {Extended(kUp), Char('\r')}, 5},
        MoveCase{"DownFromLastWrapsToFirst", 5, {Extended(kDown), Char('\r')}, 1},
        MoveCase{"Home", 4, {Extended(kHome), Char('\r')}, 1}, MoveCase{"PgUp", 4, {Extended(kPageUp), Char('\r')}, 1},
        MoveCase{"End", 2, {Extended(kEnd), Char('\r')}, 5}, MoveCase{"PgDn", 2, {Extended(kPageDown), Char('\r')}, 5},
        MoveCase{"LeftAndRightDoNotMove", 2, {Extended(kLeft), Extended(kRight), Char('\r')}, 2},
        MoveCase{"SeveralMoves", 1, {Extended(kDown), Extended(kDown), Extended(kDown), Extended(kUp), Char('\r')}, 3},
        // The digit codes act only as the second byte of an extended key.
        MoveCase{"Extended56IsUp", 3, {Extended(56), Char('\r')}, 2},
        MoveCase{"Extended50IsDown", 3, {Extended(50), Char('\r')}, 4},
        MoveCase{"Extended55IsHome", 3, {Extended(55), Char('\r')}, 1},
        MoveCase{"Extended57IsHome", 3, {Extended(57), Char('\r')}, 1},
        MoveCase{"Extended49IsEnd", 3, {Extended(49), Char('\r')}, 5},
        MoveCase{"Extended51IsEnd", 3, {Extended(51), Char('\r')}, 5},
        MoveCase{"PlainDigitsDoNotMove", 3, {Char('2'), Char('8'), Char('1'), Char('\r')}, 3},
        MoveCase{"ExtendedEnterEnds", 4, {Extended(13)}, 4}, MoveCase{"ExtendedEscEnds", 4, {Extended(27)}, 4},
        MoveCase{"UnmatchedCharactersThenEnter", 2, {Char('x'), Char('d'), Char(' '), Char('\t'), Char('\r')}, 2}),
    CaseName<MoveCase>);

// With one item, wrapping in either direction and jumping to either end lead back to the same bar.
// It must finish highlighted, not in the normal colours of a bar just left.
TEST(RunMenu, OneItemStaysHighlightedWhateverTheMove) {
  MenuScreen screen({Extended(kUp), Extended(kDown), Extended(kHome), Extended(kEnd), Extended(kPageUp),
                     Extended(kPageDown), Char('\x1b')});
  std::vector<std::string> items = {"", "Only"};
  float choice = 1;

  ASSERT_EQ(screen.Run(items, 10, 30, 7, 0, choice), kReturned);

  EXPECT_EQ(choice, 1.0f);
  EXPECT_EQ(TextAt(screen.Model(), 10, 30, 4), "Only");
  EXPECT_EQ(AttributeOf(screen.Model(), 10, 30, 4), kHighlight);
}

// A single typed character and the state it leaves. The attributes are listed in full because
// several bars can change colour on one key.
struct SearchCase {
  const char* name;
  float startChoice;
  char key;
  float expectedChoice;
  std::vector<std::uint8_t> attributes;  // items 1..5 after the menu ends
};
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }


class RunMenuSearch : public ::testing::TestWithParam<SearchCase> {};

// The script holds the one character and no Enter, so a return proves that a match ends the menu
// by itself.
TEST_P(RunMenuSearch, PicksTheTopmostItemStartingWithTheKey) {
  const SearchCase& c = GetParam();
  MenuScreen screen({Char(c.key)});
  std::vector<std::string> items = ReaderItems();
  float choice = c.startChoice;

  ASSERT_EQ(screen.Run(items, 15, 25, 7, 0, choice), kReturned);

  EXPECT_EQ(choice, c.expectedChoice);
  ExpectReaderBars(screen.Model(), c.attributes);
  // Matches are painted in foreground 12, yet the bar colours passed by the caller must be in
  // force again when the menu returns.
  EXPECT_EQ(screen.Model().Foreground(), 7);
  EXPECT_EQ(screen.Model().Background(), 0);
}

// The starting bar goes back to normal unless it is the last match found. From item 4, D finds 4
// first and 2 after it, so item 4 ends normal. From item 2 the same key finds 4 and then 2, and
// both keep the matched colour. T on item 3 has no later match, so that bar stays matched.
INSTANTIATE_TEST_SUITE_P(
    FirstCharacters, RunMenuSearch,
    ::testing::Values(
        // D begins items 2 and 4: both found from the bottom up, item 2 chosen.
        SearchCase{"DFromItem1", 1, 'D', 2, {kNormal, kMatched, kNormal, kMatched, kNormal}},
        SearchCase{"DFromItem4LeavesItem4Normal", 4, 'D', 2, {kNormal, kMatched, kNormal, kNormal, kNormal}},
        SearchCase{"DFromItem2", 2, 'D', 2, {kNormal, kMatched, kNormal, kMatched, kNormal}},
        SearchCase{"DFromItem3", 3, 'D', 2, {kNormal, kMatched, kNormal, kMatched, kNormal}},
        SearchCase{"EFromItem1", 1, 'E', 5, {kNormal, kNormal, kNormal, kNormal, kMatched}},
        SearchCase{"TOnTheHighlightedItem", 3, 'T', 3, {kNormal, kNormal, kMatched, kNormal, kNormal}},
        SearchCase{"AFromItem5", 5, 'A', 1, {kMatched, kNormal, kNormal, kNormal, kNormal}}),
    CaseName<SearchCase>);

// A key that changes nothing leaves the screen exactly as it was and the
// menu still waiting.
class RunMenuIgnores : public ::testing::TestWithParam<Key> {};

// One menu gets no key and the other gets the key under test. Both run out of script while
// waiting, and their screens are then compared, so the test needs no description of the correct
// picture.
TEST_P(RunMenuIgnores, KeepsWaitingWithNoVisibleChange) {
  MenuScreen untouched;
  std::vector<std::string> itemsBefore = ReaderItems();
  float choiceBefore = 2;
  ASSERT_EQ(untouched.Run(itemsBefore, 15, 25, 7, 0, choiceBefore), kStillWaiting);

  MenuScreen pressed({GetParam()});
  std::vector<std::string> items = ReaderItems();
  float choice = 2;
  ASSERT_EQ(pressed.Run(items, 15, 25, 7, 0, choice), kStillWaiting);

  EXPECT_EQ(choice, 2.0f);
  // FirstDifference gives an empty string for equal dumps; otherwise its text appears in the
  // failure message.
  EXPECT_EQ(FirstDifference(DumpScreen(untouched.terminal.Shown()), DumpScreen(pressed.terminal.Shown())), "");
}

// Lower-case d and t are here because D and T begin items: a search that ignored case would end
// the menu. No name function is passed, so the cases are numbered and the printed bytes tell which
// key failed.
INSTANTIATE_TEST_SUITE_P(Keys, RunMenuIgnores,
                         ::testing::Values(Char('x'), Char('d'), Char('t'), Char(' '), Char('\t'), Char('2'),
                                           Extended(kLeft), Extended(kRight), Extended(kF1)));

// Validation limits and what follows a bad call.
enum class Expect { Menu, BadThenColours, BadThenFailure };

// One call's arguments and what should follow. The last three fields count only for the outcome
// named beside them and are zero otherwise.
struct ParameterCase {
  const char* name;
  // Counts the items without the title slot, so 0 still gives a list that holds slot 0.
  std::size_t itemCount;
  float row;
  float column;
  float foreground;
  float background;
  Expect expect;
  int finalForeground;  // BadThenColours
  int finalBackground;
  int failure;  // BadThenFailure
};
void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }


class RunMenuParameters : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(RunMenuParameters, AcceptsOrTakesTheBadParameterPath) {
  const ParameterCase& c = GetParam();
  // The same Enter serves both outcomes: it ends an accepted menu, or it answers the wait that
  // follows the bad-parameter message.
  MenuScreen screen({Char('\r')});
  // Puts the cursor at a known place, since the message is written wherever the cursor stands.
  screen.console.MoveCursor(3, 1);
  std::vector<std::string> items = {""};
  // Makes I1, I2 and so on. The last item is at least as long as those before it, which the width
  // check below relies on.
  for (std::size_t i = 1; i <= c.itemCount; ++i) items.push_back(std::string("I").append(std::to_string(i)));
  const std::vector<std::string> original = items;
  float choice = 1;

  const int result = screen.Run(items, c.row, c.column, c.foreground, c.background, choice);

  EXPECT_EQ(screen.terminal.KeysLeft(), 0u) << "one key taken";
  EXPECT_EQ(choice, 1.0f);
  const std::string message = "BAD PARAMETER(S) IN MENU CALL";
  if (c.expect == Expect::Menu) {
    EXPECT_EQ(result, kReturned);
    EXPECT_FALSE(ScreenShows(screen.Model(), message));
    // After widening, the last item's length is the bar width. With 23 items that is the 3 of
    // "I23", so "I1" gains one blank; with nine items it gains none.
    EXPECT_EQ(items[1], "I1" + std::string(items.back().size() - 2, ' ')) << "widened";
    return;
  }
  // A rejected call must leave the list as it was, without widening.
  EXPECT_EQ(items, original);
  EXPECT_EQ(TextAt(screen.Model(), 3, 1, 29), message);
  // The message appears in the colours in force at the call, so it is written before the colours
  // passed in are applied.
  EXPECT_EQ(AttributeOf(screen.Model(), 3, 1, 29), kCaller);
  // The message is followed by a line end, which takes the cursor from row 3 to column 1 of row 4.
  EXPECT_EQ(screen.Model().CursorRow(), 4);
  EXPECT_EQ(screen.Model().CursorColumn(), 1);
  EXPECT_FALSE(ScreenShows(screen.Model(), "I1"));
  // A rejected call still applies its colours after the key. If they are legal, the call returns
  // normally with them in force; if not, setting them fails, but by then the message is on the
  // screen and the key is taken.
  if (c.expect == Expect::BadThenColours) {
    EXPECT_EQ(result, kReturned);
    EXPECT_EQ(screen.Model().Foreground(), c.finalForeground);
    EXPECT_EQ(screen.Model().Background(), c.finalBackground);
  } else {
    EXPECT_EQ(result, c.failure);
  }
}

// Row plus item count may reach 24: 15 + 9 passes, 15 + 10 does not, and 15.25 + 9 = 24.25 fails
// although the row would round to 15. The sums use the values before rounding, as column 79.5 also
// shows. Foregrounds run from 0 to 31 and backgrounds from 0 to 15. Halves go to the even
// neighbour: 7.5 becomes 8, 6.5 becomes 6 and 2.5 becomes 2. A foreground of 40 is an illegal
// call, while 1e6 already fails in conversion.
INSTANTIATE_TEST_SUITE_P(
    Limits, RunMenuParameters,
    ::testing::Values(
        ParameterCase{"NoItems", 0, 15, 25, 7, 0, Expect::BadThenColours, 7, 0, 0},
        ParameterCase{"Column79", 2, 15, 79, 7, 0, Expect::Menu, 0, 0, 0},
        ParameterCase{"Column80", 2, 15, 80, 7, 0, Expect::BadThenColours, 7, 0, 0},
        ParameterCase{"Column79Point5", 2, 15, 79.5f, 7, 0, Expect::BadThenColours, 7, 0, 0},
        ParameterCase{"NineItemsFromRow15", 9, 15, 25, 7, 0, Expect::Menu, 0, 0, 0},
        ParameterCase{"TenItemsFromRow15", 10, 15, 25, 7, 0, Expect::BadThenColours, 7, 0, 0},
        ParameterCase{"TwentyThreeItemsFromRow1", 23, 1, 25, 7, 0, Expect::Menu, 0, 0, 0},
        ParameterCase{"TwentyFourItemsFromRow1", 24, 1, 25, 7, 0, Expect::BadThenColours, 7, 0, 0},
        ParameterCase{"RowSumJustOver24", 9, 15.25f, 25, 7, 0, Expect::BadThenColours, 7, 0, 0},
        ParameterCase{"Foreground31", 2, 15, 25, 31, 0, Expect::Menu, 0, 0, 0},
        ParameterCase{"Background15", 2, 15, 25, 7, 15, Expect::Menu, 0, 0, 0},
        ParameterCase{"Foreground32", 2, 15, 25, 32, 0, Expect::BadThenFailure, 0, 0, reader::kIllegalFunctionCall},
        ParameterCase{"Background16", 2, 15, 25, 7, 16, Expect::BadThenFailure, 0, 0, reader::kIllegalFunctionCall},
        ParameterCase{"Foreground40", 2, 15, 25, 40, 0, Expect::BadThenFailure, 0, 0, reader::kIllegalFunctionCall},
        ParameterCase{"ForegroundMinus1", 2, 15, 25, -1, 0, Expect::BadThenFailure, 0, 0,
                      reader::kIllegalFunctionCall},
        ParameterCase{"BackgroundMinus1", 2, 15, 25, 7, -1, Expect::BadThenFailure, 0, 0,
                      reader::kIllegalFunctionCall},
        ParameterCase{"ForegroundTooLargeToConvert", 2, 15, 25, 1e6f, 0, Expect::BadThenFailure, 0, 0,
                      reader::kOverflow},
        // Not whole: the message, then the colour rounds into range.
        ParameterCase{"Foreground7Point5", 2, 15, 25, 7.5f, 0, Expect::BadThenColours, 8, 0, 0},
        ParameterCase{"Foreground6Point5", 2, 15, 25, 6.5f, 0, Expect::BadThenColours, 6, 0, 0},
        ParameterCase{"Background2Point5", 2, 15, 25, 7, 2.5f, Expect::BadThenColours, 7, 2, 0},
        ParameterCase{"Foreground31Point4", 2, 15, 25, 31.4f, 0, Expect::BadThenColours, 31, 0, 0}),
    CaseName<ParameterCase>);

// Down from item 2 wraps to item 1, so item 2 is a bar that was highlighted and then repainted in
// the caller's colours. The highlight itself stays 15 on 0 in the three cases.
TEST(RunMenu, AcceptedColoursPaintTheBars) {
  struct Case {
    float foreground, background;
    std::uint8_t attribute;
  };
  // Foreground 31 is 16 + 15: the 15 fills the low bits and the 16 becomes the top bit, giving
  // 0x8F. Of background 15 the low three bits remain, so 7 on 15 gives 0x77. Four on 1 is plainly
  // 0x14.
  for (const Case& c : {Case{31, 0, 0x8F}, Case{7, 15, 0x77}, Case{4, 1, 0x14}}) {
    MenuScreen screen({Extended(kDown), Char('\r')});
    std::vector<std::string> items = {"", "One", "Two"};
    float choice = 2;
    ASSERT_EQ(screen.Run(items, 5, 10, c.foreground, c.background, choice), kReturned);
    EXPECT_EQ(choice, 1.0f);
    EXPECT_EQ(AttributeOf(screen.Model(), 5, 10, 3), kHighlight) << c.foreground << " on " << c.background;
    EXPECT_EQ(AttributeOf(screen.Model(), 6, 10, 3), c.attribute) << c.foreground << " on " << c.background;
  }
}

TEST(RunMenu, HalfRowsRoundToEven) {
  // Items at 15.5, 16.5, 17.5, 18.5 land on rows 16, 16, 18, 18.
  MenuScreen screen({Char('\r')});
  // Two items share a row and the later one overwrites the earlier: Bbbb covers Aaaa on row 16 and
  // Dddd covers Cccc on row 18. Equal lengths leave nothing of the covered text.
  std::vector<std::string> items = {"", "Aaaa", "Bbbb", "Cccc", "Dddd"};
  float choice = 2;

  ASSERT_EQ(screen.Run(items, 15.5f, 25, 7, 0, choice), kReturned);

  const ScreenModel& model = screen.Model();
  EXPECT_EQ(TextAt(model, 16, 25, 4), "Bbbb");
  EXPECT_EQ(AttributeOf(model, 16, 25, 4), kHighlight);
  EXPECT_EQ(TextAt(model, 18, 25, 4), "Dddd");
  EXPECT_EQ(AttributeOf(model, 18, 25, 4), kNormal);
  // The odd rows stay untouched; rounding halves upward would have put items on 17 and 19.
  for (int row : {15, 17, 19}) EXPECT_TRUE(model.Untouched(console::CellIndex(row, 25))) << "row " << row;
}

struct TitleCase {
  const char* name;
  float row;
  float column;
  int titleRow;     // 0: not drawn
  int titleColumn;
};
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }


class RunMenuTitle : public ::testing::TestWithParam<TitleCase> {};

// The title goes one row above the first bar, offset by half the spare width. Here that is (50 -
// 11) / 2 = 19.5, so column 25 gives 44.5 and rounds to 44, while column 26 gives 45.5 and rounds
// to 46.
TEST_P(RunMenuTitle, CentresTheTitleOverTheBars) {
  const TitleCase& c = GetParam();
  MenuScreen screen({Char('\r')});
  const std::string title = "Main Menu!!";  // 11 characters over bars of 50
  std::vector<std::string> items = {title, std::string(50, 'x'), "y"};
  float choice = 1;

  ASSERT_EQ(screen.Run(items, c.row, c.column, 7, 0, choice), kReturned);

  EXPECT_EQ(items[0], title) << "the title is not widened";
  // With the bars starting on row 1 there is no row above for the title, so it is left out and the
  // menu still runs.
  if (c.titleRow == 0) {
    EXPECT_FALSE(ScreenShows(screen.Model(), title));
    return;
  }
  EXPECT_EQ(TextAt(screen.Model(), c.titleRow, c.titleColumn, 11), title);
  // The title keeps the colours in force at the call, not those passed for the bars.
  EXPECT_EQ(AttributeOf(screen.Model(), c.titleRow, c.titleColumn, 11), kCaller);
  EXPECT_TRUE(screen.Model().Untouched(console::CellIndex(c.titleRow, c.titleColumn - 1)));
}

INSTANTIATE_TEST_SUITE_P(Centring, RunMenuTitle,
                         ::testing::Values(TitleCase{"HalfDownToEven", 15, 25, 14, 44},
                                           TitleCase{"HalfUpToEven", 15, 26, 14, 46},
                                           TitleCase{"NotOnRowOne", 1, 25, 0, 0}),
                         CaseName<TitleCase>);

// The title counts towards the bar width. At 19 characters it is the longest string, so "One" and
// "Two" gain 16 blanks each, and with no spare width the title starts in the bars' own column.
TEST(RunMenu, ALongTitleWidensEveryBar) {
  MenuScreen screen({Char('\r')});
  std::vector<std::string> items = {"A Rather Long Title", "One", "Two"};
  float choice = 1;

  ASSERT_EQ(screen.Run(items, 8, 10, 7, 0, choice), kReturned);

  EXPECT_EQ(items[1], "One                ");
  EXPECT_EQ(items[2], "Two                ");
  EXPECT_EQ(TextAt(screen.Model(), 7, 10, 19), "A Rather Long Title");
  EXPECT_EQ(TextAt(screen.Model(), 9, 10, 19), "Two                ");
  EXPECT_EQ(AttributeOf(screen.Model(), 9, 10, 19), kNormal);
}

// The list comes back widened, so a second call has to cope with its own output: the strings are
// already 50 long and must not grow. The choice of 2 carries over as the second start, which is
// why Enter alone reaches the same picture on a new screen.
TEST(RunMenu, SecondCallWithTheSameListDrawsTheSameBars) {
  MenuScreen first({Extended(kDown), Char('\r')});
  std::vector<std::string> items = ReaderItems();
  float choice = 1;
  ASSERT_EQ(first.Run(items, 15, 25, 7, 0, choice), kReturned);
  const std::vector<std::string> widened = items;

  MenuScreen second({Char('\r')});
  ASSERT_EQ(second.Run(items, 15, 25, 7, 0, choice), kReturned);

  EXPECT_EQ(items, widened);
  EXPECT_EQ(choice, 2.0f);
  EXPECT_EQ(FirstDifference(DumpScreen(first.Model()), DumpScreen(second.Model())), "");
}

// A bar of 30 from column 60 would end at column 89, beyond the 80 of the row. Each of the three
// bars therefore moves to column 1 of the row below its own: 5, 6 and 7 become 6, 7 and 8.
TEST(RunMenu, BarsTooWideForTheRowStartOnTheNextRow) {
  MenuScreen screen({Char('\r')});
  const std::string wide(30, 'w');
  std::vector<std::string> items = {"", wide, "b", "c"};
  float choice = 1;

  ASSERT_EQ(screen.Run(items, 5, 60, 7, 0, choice), kReturned);

  const ScreenModel& model = screen.Model();
  EXPECT_TRUE(model.Untouched(console::CellIndex(5, 60)));
  EXPECT_EQ(TextAt(model, 6, 1, 30), wide);
  EXPECT_EQ(AttributeOf(model, 6, 1, 30), kHighlight);
  EXPECT_EQ(TextAt(model, 7, 1, 30), std::string("b").append(29, ' '));
  EXPECT_EQ(TextAt(model, 8, 1, 30), std::string("c").append(29, ' '));
  EXPECT_EQ(AttributeOf(model, 8, 1, 30), kNormal);
}

// The two extended keys take the highlight from 1 to 3 without trouble. Enter ends other menus,
// but here it is the first one-character key, and it fails because the items have no first
// character.
TEST(RunMenu, AllEmptyListFailsOnTheFirstOneCharacterKey) {
  MenuScreen screen({Extended(kDown), Extended(kDown), Char('\r')});
  std::vector<std::string> items = {"", "", "", ""};
  float choice = 1;

  EXPECT_EQ(screen.Run(items, 10, 10, 7, 0, choice), reader::kIllegalFunctionCall);
  EXPECT_EQ(choice, 3.0f) << "the extended keys still moved the highlight";
  EXPECT_EQ(screen.terminal.KeysLeft(), 0u);
}

// Positions the validation lets through but the console cannot take, and
// lists the menu cannot index.
struct FailureCase {
  // The colours are legal in these cases, so the expected failure comes from the position, the
  // list or the choice.
  const char* name;
  std::vector<std::string> items;
  float row;
  float column;
  float choice;
  int failure;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }


class RunMenuFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RunMenuFailures, EndsTheRun) {
  const FailureCase& c = GetParam();
  // The Enter lets a menu that wrongly accepts the call return, so the mismatch reads as
  // kReturned.
  MenuScreen screen({Char('\r')});
  std::vector<std::string> items = c.items;
  float choice = c.choice;

  EXPECT_EQ(screen.Run(items, c.row, c.column, 7, 0, choice), c.failure);
}

// The validation checks upper limits, so zero and negative positions pass it and fail later, in
// rounding or at the console. A title for row 1.5 belongs on 0.5, which rounds to the missing row
// 0. Values such as -40000 and -1e9 fail as overflow before they can count as off the screen. The
// empty list lacks even the title slot, and a choice of 3 points past two items.
INSTANTIATE_TEST_SUITE_P(
    Positions, RunMenuFailures,
    ::testing::Values(
        FailureCase{"RowZero", {"", "a", "b"}, 0, 25, 1, reader::kIllegalFunctionCall},
        FailureCase{"RowHalfRoundsToZero", {"", "a", "b"}, 0.5f, 25, 1, reader::kIllegalFunctionCall},
        FailureCase{"RowZeroTitleAboveTheScreen", {"T", "a"}, 0, 25, 1, reader::kIllegalFunctionCall},
        // Only a row of exactly 1 skips the title; 0.5 rounds to row 0.
        FailureCase{"TitleAboveRowOneAndAHalf", {"T", "a"}, 1.5f, 25, 1, reader::kIllegalFunctionCall},
        FailureCase{"ColumnZero", {"", "a"}, 5, 0, 1, reader::kIllegalFunctionCall},
        FailureCase{"ColumnHalfRoundsToZero", {"", "a"}, 5, 0.5f, 1, reader::kIllegalFunctionCall},
        FailureCase{"ColumnTooSmallToConvert", {"", "a"}, 5, -40000, 1, reader::kOverflow},
        FailureCase{"RowTooSmallToConvert", {"", "a"}, -1e9f, 25, 1, reader::kOverflow},
        FailureCase{"ListWithoutSlots", {}, 5, 25, 1, reader::kSubscriptOutOfRange},
        FailureCase{"ChoiceBeyondTheList", {"", "a", "b"}, 5, 25, 3, reader::kSubscriptOutOfRange}),
    CaseName<FailureCase>);

// Row and column 1.5 both round to 2. The same row fails with a title, as in the failure cases
// above, but an empty title is not placed at all.
TEST(RunMenu, RowAndAHalfRoundsOntoTheScreen) {
  MenuScreen screen({Char('\r')});
  std::vector<std::string> items = {"", "a"};
  float choice = 1;

  ASSERT_EQ(screen.Run(items, 1.5f, 1.5f, 7, 0, choice), kReturned);

  EXPECT_EQ(TextAt(screen.Model(), 2, 2, 1), "a");
}

}  // namespace

// --- the pointer -------------------------------------------------------------

using console::PointerEvent;
using console::PointerKind;

PointerEvent PressAt(int row, int column) { return {PointerKind::Press, row, column}; }

// A press on an item's bar does what moving the bar there by keys and
// pressing Enter does: the same screen, cursor, colours and choice.
TEST(RunMenu, APressOnABarChoosesItsItemAsKeysAndEnterWould) {
  for (const float start : {1.0f, 4.0f}) {
    for (int item = 1; item <= 5; ++item) {
      // The first, a middle and the last cell of a 50-column bar that starts at column 25.
      for (const int column : {25, 49, 74}) {
        SCOPED_TRACE("from item " + std::to_string(static_cast<int>(start)) + ", item " + std::to_string(item) +
                     ", column " + std::to_string(column));
        // Home gives a known start whatever the first choice was, and item - 1 steps down reach
        // the target: item 3 takes Home, Down, Down, Enter.
        std::vector<Key> keys = {Extended(kHome)};
        for (int i = 1; i < item; ++i) keys.push_back(Extended(kDown));
        keys.push_back(Char('\r'));
        MenuScreen byKeys(keys);
        std::vector<std::string> keyItems = ReaderItems();
        float keyChoice = start;
        ASSERT_EQ(byKeys.Run(keyItems, 15, 25, 7, 0, keyChoice), kReturned);

        MenuScreen byPress;
        byPress.terminal.Point(PressAt(14 + item, column));
        byPress.terminal.TypeCharacters("z");  // after the choice: not taken
        std::vector<std::string> items = ReaderItems();
        float choice = start;
        ASSERT_EQ(byPress.Run(items, 15, 25, 7, 0, choice), kReturned);

        EXPECT_EQ(choice, static_cast<float>(item));
        EXPECT_EQ(choice, keyChoice);
        // The z is still queued, so the press ended the menu without a further key being read.
        EXPECT_EQ(byPress.terminal.KeysLeft(), 1u);
        EXPECT_EQ(FirstDifference(DumpScreen(byKeys.Model()), DumpScreen(byPress.Model())), "");
        EXPECT_EQ(byPress.Model().CursorRow(), byKeys.Model().CursorRow());
        EXPECT_EQ(byPress.Model().CursorColumn(), byKeys.Model().CursorColumn());
        EXPECT_EQ(byPress.Model().Foreground(), byKeys.Model().Foreground());
        EXPECT_EQ(byPress.Model().Background(), byKeys.Model().Background());
        EXPECT_EQ(items, keyItems);
      }
    }
  }
}

struct PointerCase {
  const char* name;
  PointerEvent event;
};
void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

// Pointer input off the bars, and pointer input that is no press, does
// nothing: the menu goes on waiting with the screen as it was.
class RunMenuPointerIgnored : public ::testing::TestWithParam<PointerCase> {};

TEST_P(RunMenuPointerIgnored, KeepsWaitingWithNoVisibleChange) {
  MenuScreen untouched;
  // TITLE is 5 wide over bars of 11, so it starts at column 25 + 3 = 28, the cell that the
  // OnTheTitle case presses.
  std::vector<std::string> itemsBefore = {"TITLE", "A Note", "Defeating", "Exit To DOS"};
  float choiceBefore = 2;
  ASSERT_EQ(untouched.Run(itemsBefore, 15, 25, 7, 0, choiceBefore), kStillWaiting);

  MenuScreen pointed;
  pointed.terminal.Point(GetParam().event);
  std::vector<std::string> items = {"TITLE", "A Note", "Defeating", "Exit To DOS"};
  float choice = 2;
  ASSERT_EQ(pointed.Run(items, 15, 25, 7, 0, choice), kStillWaiting);

  EXPECT_EQ(choice, 2.0f);
  EXPECT_EQ(pointed.terminal.KeysLeft(), 0u);
  EXPECT_EQ(FirstDifference(DumpScreen(untouched.terminal.Shown()), DumpScreen(pointed.terminal.Shown())), "");
}

// The bars are 11 wide (for "Exit To DOS") on rows 15-17 from column 25;
// the title stands centred on row 14.
INSTANTIATE_TEST_SUITE_P(
    Places, RunMenuPointerIgnored,
    ::testing::Values(PointerCase{"OnTheTitle", PressAt(14, 28)}, PointerCase{"RowAboveTheTitle", PressAt(13, 28)},
                      PointerCase{"BlankRowBelowTheBars", PressAt(18, 25)},
                      PointerCase{"LeftOfTheBars", PressAt(15, 24)}, PointerCase{"RightOfTheBars", PressAt(16, 36)},
                      PointerCase{"FarAway", PressAt(1, 80)},
                      PointerCase{"ReleaseOnABar", {PointerKind::Release, 16, 30}},
                      PointerCase{"WheelOnABar", {PointerKind::WheelDown, 16, 30}}),
    CaseName<PointerCase>);

// Bars of 11 from column 25 end at column 35. Row 17 holds item 3, so a press at 35 returns 3, and
// one at 36 leaves the menu waiting on item 1.
TEST(RunMenu, ABarsLastCellIsPressableTheNextIsNot) {
  for (const auto& [column, chosen] : {std::pair{35, true}, std::pair{36, false}}) {
    MenuScreen screen;
    screen.terminal.Point(PressAt(17, column));
    std::vector<std::string> items = {"", "A Note", "Defeating", "Exit To DOS"};
    float choice = 1;
    EXPECT_EQ(screen.Run(items, 15, 25, 7, 0, choice), chosen ? kReturned : kStillWaiting) << column;
    EXPECT_EQ(choice, chosen ? 3.0f : 1.0f) << column;
  }
}

TEST(RunMenu, APressOnABarMovedToTheNextRowByTheFitRuleDoesNothing) {
  // Bars of 12 from column 75 do not fit: they are written from column 1 of
  // the row below, where no press finds them.
  for (const PointerEvent& press : {PressAt(10, 75), PressAt(11, 1), PressAt(11, 5)}) {
    MenuScreen screen;
    screen.terminal.Point(press);
    std::vector<std::string> items = {"", "twelve chars", "twelve chars"};
    float choice = 1;
    // Item 1 is already highlighted, so the choice would not reveal an accepted press; that the
    // menu is still waiting does.
    EXPECT_EQ(screen.Run(items, 10, 75, 7, 0, choice), kStillWaiting) << press.row << ";" << press.column;
  }
}
