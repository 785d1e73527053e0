// HandleViewerKeys: which keys end the step (redraw or leave) and which are
// taken without drawing, with the page position each leaves behind.
#include "reader/handle_viewer_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/key_codes.h"
#include "console/testing/scripted_terminal.h"
#include "reader/console_faults.h"
#include "reader/reader_main_loop.h"

namespace {

using namespace console::key;

using console::testing::ScriptedTerminal;
using console::testing::ScriptExhausted;


// One row of the key table: the state to start from, the keys typed, and what must be left behind.
// leave comes last and defaults to false, so only the Enter and Esc rows spell it out.
struct KeyCase {
  const char* name;
  int lineCount;
  int topLine;
  int firstColumn;
  // These are views, so the bytes they point to must outlive the test; key constants and string
  // literals do.
  std::vector<std::string_view> keys;
  bool returns;  // false: all keys taken and still waiting for more
  int topLineAfter;
  int firstColumnAfter;
  bool leave = false;
};

// GoogleTest finds this overload through the namespace of KeyCase, so it has to stay beside the
// type. It makes a failed parameter show its name and not a dump of its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class ViewerKeys : public ::testing::TestWithParam<KeyCase> {};

// All keys are typed before a single call to HandleViewerKeys. Either the call returns, or it asks
// for a key the script does not have and the terminal throws ScriptExhausted, which is how the
// test sees that it was still waiting.
TEST_P(ViewerKeys, ActsOnTheKeyTable) {
  const KeyCase& c = GetParam();
  ScriptedTerminal terminal;
  console::Console console(terminal, reader::kConsoleSettings);
  reader::RaiseOnConsoleFaults(console);
  for (const auto& key : c.keys) terminal.Type(key);

  reader::ViewerState state;
  // The casts narrow the plain int of the table to the 16 bits used here for lines, so line values
  // in the table must stay within 32767.
  state.lineCount = static_cast<std::int16_t>(c.lineCount);
  state.topLine = static_cast<std::int16_t>(c.topLine);
  state.firstColumn = c.firstColumn;
  bool returned = true;
  try {
    reader::HandleViewerKeys(console, state);
  } catch (const ScriptExhausted&) {
    returned = false;
  }
  EXPECT_EQ(returned, c.returns);
  // Without this check a row with several keys could pass although an early key had already ended
  // the step. In FiftyPgDnFallsBackSilently, for example, a return on PgDn would leave two keys
  // unread.
  EXPECT_EQ(terminal.KeysLeft(), 0u) << "returned before the last key";
  EXPECT_EQ(state.topLine, c.topLineAfter);
  EXPECT_EQ(state.firstColumn, c.firstColumnAfter);
  EXPECT_EQ(state.leave, c.leave);
}

// The numbers follow from a page step of 21 lines and a last page starting at lineCount - 21: End
// gives 29 for 50 lines and 2 for 23. PgDn moves while topLine + 21 is within lineCount, so 22
// lines go from 1 to 22, beyond the last page's start. From 43 of 50 the sum is 64, so TopLine
// falls back to 29 silently; Down stays there and Up returns with 28. PgUp, Home and, from 22
// lines on, End redraw even when the position does not change.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerKeys,
    ::testing::Values(
        KeyCase{"EnterLeaves", 50, 10, 3, {kEnter}, true, 10, 3, true},
        KeyCase{"EscLeaves", 50, 10, 3, {kEsc}, true, 10, 3, true},
        KeyCase{"OtherKeysAreTaken", 50, 10, 3, {"a", "H", "\x1a", kF1, "\t"}, false, 10, 3},
        KeyCase{"OneLineNothingMovesDown", 1, 1, 1, {kUp, kDown, kPageDown, kEnd}, false, 1, 1},
        KeyCase{"OneLinePgUpRedraws", 1, 1, 1, {kPageUp}, true, 1, 1},
        KeyCase{"OneLineHomeRedraws", 1, 1, 1, {kHome}, true, 1, 1},
        KeyCase{"RightAlwaysRedraws", 1, 1, 32000, {kRight}, true, 1, 32001},
        KeyCase{"LeftStopsAtOne", 1, 1, 1, {kLeft}, false, 1, 1},
        KeyCase{"LeftRedraws", 1, 1, 5, {kLeft}, true, 1, 4},
        KeyCase{"TwentyOneLinesDoNotMove", 21, 1, 1, {kDown, kEnd, kPageDown, kUp}, false, 1, 1},
        KeyCase{"TwentyTwoDownStays", 22, 1, 1, {kDown}, false, 1, 1},
        KeyCase{"TwentyTwoEndRedrawsAtOne", 22, 1, 1, {kEnd}, true, 1, 1},
        KeyCase{"TwentyTwoPgDnToLastLine", 22, 1, 1, {kPageDown}, true, 22, 1},
        KeyCase{"TwentyTwoUpFromLastLine", 22, 22, 1, {kUp}, true, 21, 1},
        KeyCase{"TwentyThreeDown", 23, 1, 1, {kDown}, true, 2, 1},
        KeyCase{"TwentyThreeEnd", 23, 1, 1, {kEnd}, true, 2, 1},
        KeyCase{"TwentyThreeDownStopsAtTwo", 23, 2, 1, {kDown}, false, 2, 1},
        KeyCase{"TwentyThreePgDn", 23, 1, 1, {kPageDown}, true, 22, 1},
        KeyCase{"FiftyPgDnWithinTheArticle", 50, 22, 1, {kPageDown}, true, 43, 1},
        // PgDn past the end sets TopLine back without a redraw; Down is then
        // judged from the new TopLine, and Up redraws from it.
        KeyCase{"FiftyPgDnFallsBackSilently", 50, 43, 1, {kPageDown, kDown, kUp}, true, 28, 1},
        KeyCase{"PgUpBy21", 50, 30, 1, {kPageUp}, true, 9, 1},
        KeyCase{"PgUpStopsAtOne", 50, 15, 1, {kPageUp}, true, 1, 1},
        KeyCase{"HomeFromDeep", 50, 29, 7, {kHome}, true, 1, 7},
        KeyCase{"EndOfFifty", 50, 1, 1, {kEnd}, true, 29, 1}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// --- the wheel -----------------------------------------------------------------

using console::PointerKind;

// A script of keys and pointer events, the viewer's state before and after.
using Input = std::variant<std::string_view, PointerKind>;

// What a whole script leaves behind. The defaulted comparison covers all four fields, so two runs
// are equal only if they agree on the redraw as well as on the position.
struct Outcome {
  bool returned = false;  // at least once
  int topLine = 0;
  int firstColumn = 0;
  bool leave = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
void PrintTo(const Outcome& o, std::ostream* out) {
  *out << (o.returned ? "returned" : "waiting") << ", top line " << o.topLine << ", first column " << o.firstColumn;
}

// Runs HandleViewerKeys as the viewer's loop does until the script is used up.
Outcome Handle(int lineCount, int topLine, int firstColumn, const std::vector<Input>& inputs) {
  ScriptedTerminal terminal;
  console::Console console(terminal, reader::kConsoleSettings);
  reader::RaiseOnConsoleFaults(console);
  for (const Input& input : inputs) {
    // The variant tells key bytes from pointer events, and both go into the one terminal in script
    // order, so a case can mix them.
    if (const auto* key = std::get_if<std::string_view>(&input)) {
      terminal.Type(*key);
    } else {
      // Pointer events get the same position each time; the cases vary only the kind of event.
      terminal.Point({std::get<PointerKind>(input), 10, 40});
    }
  }
  reader::ViewerState state;
  state.lineCount = static_cast<std::int16_t>(lineCount);
  state.topLine = static_cast<std::int16_t>(topLine);
  state.firstColumn = firstColumn;
  Outcome outcome;
  try {
    // One call ends at the first key that redraws or leaves, so a script of several inputs needs
    // repeated calls. The loop stops on leave, or through ScriptExhausted when a call finds
    // nothing more to read.
    while (!state.leave) {
      reader::HandleViewerKeys(console, state);
      // Reached only when the call came back. A call that ends in ScriptExhausted skips it, so a
      // script whose inputs all have no effect reports false.
      outcome.returned = true;
    }
  } catch (const ScriptExhausted&) {
  }
  // The state is declared outside the try block, so changes made without a redraw before the
  // script ran out are still seen here.
  outcome.topLine = state.topLine;
  outcome.firstColumn = state.firstColumn;
  outcome.leave = state.leave;
  return outcome;
}

// A wheel step is three Up or Down keys, or one Left or Right, under the
// keys' own bounds: whatever the article's length and the page shown.
TEST(ViewerWheel, AStepIsTheKeysItStandsFor) {
  const struct {
    PointerKind step;
    std::vector<Input> keys;
  } steps[] = {
      {PointerKind::WheelDown, {kDown, kDown, kDown}},
      {PointerKind::WheelUp, {kUp, kUp, kUp}},
      {PointerKind::WheelRight, {kRight}},
      {PointerKind::WheelLeft, {kLeft}},
  };
  for (const auto& step : steps) {
    for (const int lineCount : {1, 21, 22, 23, 24, 25, 50}) {
      for (int topLine = 1; topLine <= lineCount; ++topLine) {
        // Column 1 cannot move left, 2 reaches the edge in one step, and 5 is clear of it.
        for (const int firstColumn : {1, 2, 5}) {
          SCOPED_TRACE(std::to_string(lineCount) + " lines, top line " + std::to_string(topLine) +
                       ", first column " + std::to_string(firstColumn));
          // Three keys may return three times where one wheel step returns once. The outcomes
          // still compare equal, because returned records only that some call came back.
          EXPECT_EQ(Handle(lineCount, topLine, firstColumn, {step.step}),
                    Handle(lineCount, topLine, firstColumn, step.keys));
        }
      }
    }
  }
}

// A row for the wheel table. Its inputs may mix keys and pointer events, and an expected outcome
// written with three values means leave is false.
struct WheelCase {
  const char* name;
  int lineCount;
  int topLine;
  int firstColumn;
  std::vector<Input> inputs;
  Outcome expected;
};
void PrintTo(const WheelCase& c, std::ostream* out) { *out << c.name; }

class ViewerWheelCases : public ::testing::TestWithParam<WheelCase> {};

TEST_P(ViewerWheelCases, MovesThePage) {
  const WheelCase& c = GetParam();
  EXPECT_EQ(Handle(c.lineCount, c.topLine, c.firstColumn, c.inputs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerWheelCases,
    ::testing::Values(
        WheelCase{"DownThreeLines", 50, 1, 1, {PointerKind::WheelDown}, {true, 4, 1}},
        WheelCase{"DownStopsAtTheLastPage", 50, 28, 1, {PointerKind::WheelDown}, {true, 29, 1}},
        WheelCase{"DownOnTheLastPageStays", 50, 29, 1, {PointerKind::WheelDown}, {false, 29, 1}},
        WheelCase{"DownInAShortArticleStays", 21, 1, 1, {PointerKind::WheelDown}, {false, 1, 1}},
        WheelCase{"UpThreeLines", 50, 10, 1, {PointerKind::WheelUp}, {true, 7, 1}},
        WheelCase{"UpStopsAtTheTop", 50, 2, 1, {PointerKind::WheelUp}, {true, 1, 1}},
        WheelCase{"UpAtTheTopStays", 50, 1, 1, {PointerKind::WheelUp}, {false, 1, 1}},
        WheelCase{"SidewaysOneColumn", 50, 1, 3, {PointerKind::WheelRight, PointerKind::WheelLeft, PointerKind::WheelLeft},
                  {true, 1, 2}},
        WheelCase{"LeftAtColumnOneStays", 50, 1, 1, {PointerKind::WheelLeft}, {false, 1, 1}},
        // After PgDn fell back without a redraw, the wheel starts from there.
        WheelCase{"AfterPgDnFellBack", 50, 43, 1, {kPageDown, PointerKind::WheelDown, PointerKind::WheelUp},
                  {true, 26, 1}},
        WheelCase{"PressesAndReleasesAreNotTaken", 50, 10, 1, {PointerKind::Press, PointerKind::Release},
                  {false, 10, 1}},
        WheelCase{"KeysStillLeave", 50, 10, 1, {PointerKind::WheelDown, kEsc}, {true, 13, 1, true}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
