#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/break_request.h"
#include "console/key_codes.h"
#include "console/program_end.h"
#include "console/testing/scripted_terminal.h"

namespace console {
namespace {

using testing::ScriptedTerminal;

std::string RowText(const ScreenModel& m, int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text.push_back(static_cast<char>(m.Cell(row, c).character));
  return text;
}

// The settings the two programs open with.
constexpr ConsoleSettings kReaderLike{.windowTop = 1, .windowBottom = 24, .cursorVisible = false, .breakCheck = false};
constexpr ConsoleSettings kFormLike{.windowTop = 1, .windowBottom = 25, .cursorVisible = true, .breakCheck = true};

std::string Ctrl(char letter) { return std::string(1, static_cast<char>(letter - '@')); }

struct ConsoleTest : ::testing::Test {
  void SetUp() override { ClearBreakRequest(); }
  ScriptedTerminal terminal;
};

TEST_F(ConsoleTest, OpensWithTheProgramsSettingsAndKeepsTheStartCursor) {
  ScreenModel start;
  start.PlaceStartCursor(25, 1);
  Console reader(terminal, kReaderLike, start);
  EXPECT_EQ(reader.Model().WindowBottom(), 24);
  EXPECT_FALSE(reader.Model().CursorVisible());
  EXPECT_EQ(reader.Model().CursorRow(), 25);
  EXPECT_EQ(reader.Model().Attribute(), 7);
  reader.Close();
  EXPECT_TRUE(terminal.Closed());
  EXPECT_TRUE(terminal.Shown().CursorVisible());
}

TEST_F(ConsoleTest, EverythingChangedIsOnViewBeforeAKeyWait) {
  Console console(terminal, kReaderLike);
  terminal.TypeCharacters("k");
  console.MoveCursor(3, 4);
  console.WriteText("shown");
  EXPECT_EQ(console.WaitKey(), 'k');
  EXPECT_EQ(RowText(terminal.Shown(), 3, 4, 8), "shown");
}

TEST_F(ConsoleTest, PollKeyReturnsKeysInOrderDropsTheBreakAndNeverWaits) {
  Console console(terminal, kReaderLike);
  EXPECT_EQ(console.PollKey(), "");
  terminal.TypeExtended(scan::kUp);
  terminal.TypeBreak();
  terminal.TypeCharacters("a");
  EXPECT_EQ(console.PollKey(), key::kUp);
  EXPECT_EQ(console.PollKey(), "a");  // the break was taken and dropped
  EXPECT_EQ(console.PollKey(), "");
  EXPECT_EQ(terminal.KeysLeft(), 0u);
}

TEST_F(ConsoleTest, WaitKeyGivesNulForExtendedKeysAndTheBreak) {
  Console console(terminal, kReaderLike);
  terminal.TypeExtended(80);
  terminal.TypeBreak();
  terminal.TypeCharacters("x");
  EXPECT_EQ(console.WaitKey(), 0);
  EXPECT_EQ(console.WaitKey(), 0);
  EXPECT_EQ(console.WaitKey(), 'x');
}

TEST_F(ConsoleTest, OutOfRangeArgumentsReachTheHookWithTheCallSite) {
  Console console(terminal, kReaderLike);
  std::vector<std::pair<Fault, unsigned>> faults;
  console.SetFailureHook([&](Fault f, console::SourceLocation where) { faults.emplace_back(f, where.line()); });
  const unsigned line = __LINE__ + 1;
  console.MoveCursor(0, 1);
  console.MoveCursor(5, 81);
  console.SetColours(32, std::nullopt);
  console.SetColours(std::nullopt, 16);
  console.SetScrollWindow(3, 2);
  console.MoveCursor(25, 1);  // valid: row 25 lies outside the reader's window
  ASSERT_EQ(faults.size(), 5u);
  EXPECT_EQ(faults[0], std::make_pair(Fault::Row, line));
  EXPECT_EQ(faults[1].first, Fault::Column);
  EXPECT_EQ(faults[2].first, Fault::Foreground);
  EXPECT_EQ(faults[3].first, Fault::Background);
  EXPECT_EQ(faults[4].first, Fault::ScrollWindow);
  EXPECT_EQ(console.Model().CursorRow(), 25);
}

TEST_F(ConsoleTest, OmittedArgumentsKeepTheirValues) {
  Console console(terminal, kFormLike);
  console.SetColours(4, 2);
  console.SetColours(std::nullopt, 1);
  EXPECT_EQ(console.Model().Attribute(), AttributeFor(4, 1));
  console.MoveCursor(5, 78);
  console.WriteText("abc");  // column 81 now
  console.MoveCursor(9, std::nullopt);
  EXPECT_EQ(console.Model().CursorRow(), 9);
  EXPECT_EQ(console.Model().CursorColumn(), 81);
}

// Line entry: keys typed, then what the entry returns and where the cursor is.
struct EntryCase {
  std::string name;
  std::vector<std::string> previousEntries;  // entries made before, each ended with Enter
  std::vector<std::string> keys;             // this entry's keys; Enter is added
  std::string result;
};

TEST_F(ConsoleTest, ReadLineEchoEditingAndRecall) {
  const std::string esc = "\x1b", bs = "\b";
  const std::vector<EntryCase> cases = {
      {"Enter alone gives nothing", {}, {}, ""},
      {"130 printable keys keep 126", {}, {std::string(130, 'q')}, std::string(126, 'q')},
      {"backspace and Ctrl+S erase", {}, {"abc", bs, Ctrl('S'), "d"}, "ad"},
      {"Ctrl+F recalls the rest of the previous entry", {"BEACON"}, {"BEA", Ctrl('F')}, "BEACON"},
      {"Ctrl+D recalls one character", {"BEACON"}, {"X", Ctrl('D'), Ctrl('D')}, "XEA"},
      {"Ctrl+F after Esc brings this entry's characters back", {}, {"seventy", esc, Ctrl('F')}, "seventy"},
      {"Ctrl+A erases the entry", {"old"}, {"new", Ctrl('A'), "z"}, "z"},
      {"recall stops at the previous line end", {"ab"}, {Ctrl('F'), Ctrl('D'), Ctrl('D')}, "ab"},
      {"no recall in the first entry", {}, {Ctrl('F'), Ctrl('D'), "k"}, "k"},
      {"controls, Ctrl+Z and extended keys are ignored", {}, {"a", Ctrl('C'), "\t", Ctrl('Z'), std::string(key::kUp), "b"}, "ab"},
      {"a longer earlier entry lies beyond a shorter one", {"longword", "ab"}, {Ctrl('F')}, "ab"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTerminal keys;
    Console console(keys, kFormLike);
    for (const std::string& previous : c.previousEntries) {
      keys.TypeCharacters(previous);
      keys.Type("\r");
      console.ReadLineEcho();
    }
    for (const std::string& key : c.keys) {
      if (key.size() == 2 && key[0] == '\0') keys.Type(key);
      else keys.TypeCharacters(key);
    }
    keys.Type("\r");
    EXPECT_EQ(console.ReadLineEcho(), c.result);
  }
}

TEST_F(ConsoleTest, ReadLineEchoWrapsAtOnceFromColumn51) {
  Console console(terminal, kFormLike);
  console.MoveCursor(2, 51);
  terminal.TypeCharacters(std::string(29, 'a') + "XY");
  terminal.Type("\r");
  console.ReadLineEcho();
  const ScreenModel& m = console.Model();
  EXPECT_EQ(m.Cell(2, 80).character, 'X');
  EXPECT_EQ(m.Cell(3, 1).character, 'Y');
  EXPECT_EQ(m.CursorRow(), 4);
  EXPECT_EQ(m.CursorColumn(), 1);
}

TEST_F(ConsoleTest, BackspaceAfterAWrapBlanksColumn1AndStays) {
  Console console(terminal, kFormLike);
  console.MoveCursor(2, 79);
  terminal.TypeCharacters("abcd\b\b\b");
  terminal.Type("\r");
  EXPECT_EQ(console.ReadLineEcho(), "a");
  const ScreenModel& m = console.Model();
  EXPECT_EQ(RowText(m, 2, 79, 80), "ab");  // not followed back up the row
  EXPECT_EQ(RowText(m, 3, 1, 2), "  ");
}

TEST_F(ConsoleTest, EchoUsesTheCurrentAttribute) {
  Console console(terminal, kFormLike);
  console.SetColours(4, 0);
  console.MoveCursor(6, 19);
  terminal.TypeCharacters("\x82");  // é
  terminal.Type("\r");
  EXPECT_EQ(console.ReadLineEcho(), "\x82");
  EXPECT_EQ(console.Model().Cell(6, 19), (ScreenCell{130, 4}));
}

TEST_F(ConsoleTest, BreakDuringAnEntryShowsTheMarkAndEndsWith255) {
  Console console(terminal, kFormLike);
  console.SetColours(4, 0);
  console.MoveCursor(11, 18);
  terminal.TypeCharacters("abc");
  terminal.TypeBreak();
  terminal.TypeCharacters("never");
  try {
    console.ReadLineEcho();
    FAIL() << "the break did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 255);
  }
  const ScreenModel& shown = terminal.Shown();
  EXPECT_EQ(RowText(shown, 11, 18, 22), "abc^C");
  EXPECT_EQ(shown.Cell(11, 22).attribute, 4);
  EXPECT_EQ(shown.CursorRow(), 12);
  EXPECT_EQ(shown.CursorColumn(), 1);
  EXPECT_EQ(terminal.KeysLeft(), 0u);  // type-ahead discarded
  EXPECT_FALSE(BreakRequested());
}

// The break acts from the moment its byte is read, not when line entry
// reaches it in the queue: keys that came in the same read are discarded.
TEST_F(ConsoleTest, ABreakReadWithKeysTypedBeforeItEndsTheEntryAtTheNextCheck) {
  struct Case {
    const char* what;
    std::string before;  // keys in the same read as the break, before it
    std::string echoed;  // what stands at (11, 18) afterwards
    int markRow, markColumn;
  };
  const Case cases[] = {
      {"characters: only the first is taken", "abc", "a^C", 11, 19},
      {"Enter first: the entry ends, then the check", "\rxy", "   ", 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearBreakRequest();
    ScriptedTerminal keys;
    Console console(keys, kFormLike);
    console.MoveCursor(11, 18);
    keys.InOneRead([&] {
      keys.TypeCharacters(c.before);
      keys.TypeBreak();
    });
    keys.TypeCharacters("later");
    int exitCode = -1;
    try {
      console.ReadLineEcho();
    } catch (const ProgramEnd& end) {
      exitCode = end.exitCode;
    }
    EXPECT_EQ(exitCode, 255);
    const ScreenModel& shown = keys.Shown();
    EXPECT_EQ(RowText(shown, 11, 18, 20), c.echoed);
    EXPECT_EQ(RowText(shown, c.markRow, c.markColumn, c.markColumn + 1), "^C");
    EXPECT_EQ(shown.CursorRow(), c.markRow + 1);
    EXPECT_EQ(shown.CursorColumn(), 1);
    EXPECT_EQ(keys.KeysLeft(), 0u) << "type-ahead discarded";
    EXPECT_FALSE(BreakRequested());
  }
}

// A terminal on which a break was typed while the program was busy: it is
// seen only when the console asks what has arrived.
struct BreakTypedWhileBusy : ScriptedTerminal {
  void TakeInArrivedInput() override {
    ++askedWhatArrived;
    if (typed) RequestBreak();
  }
  bool typed = false;
  int askedWhatArrived = 0;
};

TEST_F(ConsoleTest, TheCheckAfterWriteTextLineSeesABreakTypedMeanwhile) {
  BreakTypedWhileBusy busy;
  busy.typed = true;
  {
    Console reader(busy, kReaderLike);
    reader.WriteTextLine("ignored");
    EXPECT_EQ(busy.askedWhatArrived, 0) << "the reader has no break check";
  }
  Console appform(busy, kFormLike);
  appform.MoveCursor(1, 1);
  EXPECT_THROW(appform.WriteTextLine("Press Enter"), ProgramEnd);
  EXPECT_EQ(RowText(busy.Shown(), 1, 1, 11), "Press Enter");
  EXPECT_EQ(RowText(busy.Shown(), 2, 1, 2), "^C");
}

TEST_F(ConsoleTest, BreakIsCheckedAfterWriteTextLineOnlyWithTheCheckOn) {
  {
    Console reader(terminal, kReaderLike);
    RequestBreak();
    reader.WriteTextLine("ignored");
    EXPECT_TRUE(BreakRequested());
  }
  Console appform(terminal, kFormLike);
  EXPECT_THROW(appform.WriteTextLine("Press Enter"), ProgramEnd);
}

TEST_F(ConsoleTest, CtrlCIsAnOrdinaryKey) {
  Console console(terminal, kFormLike);
  terminal.TypeCharacters(Ctrl('C'));
  terminal.Type("\r");
  EXPECT_EQ(console.ReadLineEcho(), "");
  EXPECT_FALSE(BreakRequested());
}

TEST_F(ConsoleTest, RepeatedEmptyPollsWaitInsteadOfSpinning) {
  Console console(terminal, kReaderLike);
  EXPECT_EQ(console.PollKey(), "");
  // The second empty poll asks the terminal to wait; the script has nothing.
  EXPECT_THROW(console.PollKey(), testing::ScriptExhausted);
}

// Pointer events reach a routine only in the kinds it asks for; every other
// one is dropped and the key behind it comes as if it had never been there.
struct PointerCase {
  const char* name;
  PointerKinds wanted;
  PointerEvent event;
  bool returned;
};

TEST_F(ConsoleTest, PointerEventsComeOnlyInTheKindsAsked) {
  const PointerEvent press{PointerKind::Press, 16, 34};
  const PointerEvent release{PointerKind::Release, 16, 34};
  const PointerEvent wheelDown{PointerKind::WheelDown, 5, 1};
  const PointerEvent wheelLeft{PointerKind::WheelLeft, 5, 1};
  const PointerCase cases[] = {
      {"keys only: a press is dropped", pointer::kNone, press, false},
      {"presses: a press comes", pointer::kPresses, press, true},
      {"presses: a release is dropped", pointer::kPresses, release, false},
      {"presses: a wheel step is dropped", pointer::kPresses, wheelDown, false},
      {"wheel: a step down comes", pointer::kWheel, wheelDown, true},
      {"wheel: a step left comes", pointer::kWheel, wheelLeft, true},
      {"wheel: a press is dropped", pointer::kWheel, press, false},
      {"both: a press comes", pointer::kPresses | pointer::kWheel, press, true},
  };
  for (const PointerCase& c : cases) {
    for (bool waiting : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (waiting ? ", waiting" : ", polling"));
      ScriptedTerminal keys;
      Console console(keys, kReaderLike);
      keys.Point(c.event);
      keys.TypeCharacters("a");
      const ConsoleInput first = waiting ? console.WaitInput(c.wanted) : console.PollInput(c.wanted);
      if (c.returned) {
        ASSERT_TRUE(first.pointer.has_value());
        EXPECT_EQ(*first.pointer, c.event);
        EXPECT_EQ(first.key, "");
        const ConsoleInput second = waiting ? console.WaitInput(c.wanted) : console.PollInput(c.wanted);
        EXPECT_EQ(second.key, "a");
      } else {
        EXPECT_FALSE(first.pointer.has_value());
        EXPECT_EQ(first.key, "a");
      }
      EXPECT_EQ(keys.KeysLeft(), 0u);
    }
  }
}

TEST_F(ConsoleTest, WaitKeyInputIsWaitKeyThatAlsoEndsOnThePointerEventsAsked) {
  Console console(terminal, kReaderLike);
  terminal.Point({PointerKind::Release, 3, 4});
  terminal.Point({PointerKind::WheelUp, 3, 4});
  terminal.TypeExtended(scan::kDown);
  terminal.TypeBreak();
  terminal.Point({PointerKind::Press, 3, 4});
  terminal.TypeCharacters("x");
  EXPECT_EQ(console.WaitKeyInput(pointer::kPresses).key, std::string(1, '\0'));  // the release and the step dropped
  EXPECT_EQ(console.WaitKeyInput(pointer::kPresses).key, std::string(1, '\0'));  // the break
  const ConsoleInput press = console.WaitKeyInput(pointer::kPresses);
  ASSERT_TRUE(press.pointer.has_value());
  EXPECT_EQ(*press.pointer, (PointerEvent{PointerKind::Press, 3, 4}));
  EXPECT_EQ(press.key, "");
  EXPECT_EQ(console.WaitKeyInput(pointer::kPresses).key, "x");
  EXPECT_EQ(terminal.KeysLeft(), 0u);
}

TEST_F(ConsoleTest, TheKeyCallsDropPointerEventsAndOnlyAskingTurnsThemOn) {
  {
    Console console(terminal, kReaderLike);
    EXPECT_FALSE(terminal.PointerInputTaken());
    terminal.Point({PointerKind::Press, 1, 1});
    terminal.TypeCharacters("a");
    terminal.Point({PointerKind::WheelUp, 1, 1});
    terminal.TypeCharacters("b");
    terminal.Point({PointerKind::Press, 1, 1});
    terminal.TypeCharacters("c");
    EXPECT_EQ(console.PollKey(), "a");
    EXPECT_EQ(console.WaitKeyString(), "b");
    EXPECT_EQ(console.WaitKey(), 'c');
    EXPECT_EQ(console.PollKey(), "");
  }
  ScriptedTerminal asking;
  ConsoleSettings settings = kReaderLike;
  settings.pointerInput = true;
  Console console(asking, settings);
  EXPECT_TRUE(asking.PointerInputTaken());
}

}  // namespace
}  // namespace console
