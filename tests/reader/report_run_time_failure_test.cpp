/*
 * Checks how a run-time failure is reported before the program ends: the message line, the prompt,
 * the wait for a key and the exit code. ReportRunTimeFailure finishes by throwing ProgramEnd, so
 * the tests catch that and treat a normal return as a failure. On a terminal the order is message,
 * prompt, pause, dropping of typed-ahead keys, then the wait. A scripted keyboard supplies its key
 * only after the drop, since one typed earlier would be lost. With a stream redirected, the report
 * must leave the keyboard alone.
 */
#include "reader/report_run_time_failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "console/testing/scripted_terminal.h"
#include "console/testing/screen_dump.h"
#include "reader/reader_main_loop.h"
#include "reader/run_time_error_messages.h"

namespace {

using console::testing::RowBytes;
using console::testing::ScriptedTerminal;

// Segment and offset, which the report prints as 1F3A:0150.
constexpr reader::CodeLocation kPlace{0x1F3A, 0x0150};

// Keys typed ahead are dropped by the report; the user's key comes after
// that, while the report waits.
class LateKeyboard : public ScriptedTerminal {
 public:
  std::function<void(ScriptedTerminal&)> pressAfterDiscard = [](ScriptedTerminal& t) { t.Type("k"); };

  // The base class drops the waiting keys first; the other way round the new key would be dropped
  // with them. Clearing the function afterwards makes it fire on the first drop only, so a second
  // drop adds no further key.
  void DiscardTypeAhead() override {
    ScriptedTerminal::DiscardTypeAhead();
    if (pressAfterDiscard) pressAfterDiscard(*this);
    pressAfterDiscard = nullptr;
  }
};
const std::string kPrompt = "Hit any key to return to system";

struct ReportTest : ::testing::Test {
  // Members are built in the order they are declared, and the console is constructed on the
  // terminal, so the terminal has to come first.
  LateKeyboard terminal;
  console::Console console{terminal, reader::kConsoleSettings};
  std::string standardOutput;
  int pauses = 0;
  std::function<void()> duringPause = [] {};

  // Both callbacks capture this fixture, so the result must not outlive it. They collect the bytes
  // meant for standard output and count the pauses instead of really waiting.
  reader::ReportOutput Output(bool inputIsTerminal, bool outputIsTerminal) {
    return {inputIsTerminal, outputIsTerminal, [this](std::string_view bytes) { standardOutput += bytes; },
            [this] {
              ++pauses;
              // Lets a test look at the terminal in the middle of the report, after the prompt and
              // before the drop.
              duringPause();
            }};
  }

  // A frame in several colours on every row, as the viewer leaves it.
  void DrawFrame() {
    for (int row = 1; row <= 25; ++row) {
      // Neighbouring rows differ in colour and each has its own letter, B for row 1 up to Z for
      // row 25. A row that moved or was overwritten can thus be recognised.
      console.SetColours(row % 16, row % 8);
      console.MoveCursor(row, 1);
      console.WriteText(std::string(80, static_cast<char>('A' + row)));
    }
  }

  int Report(int number, bool inputIsTerminal = true, bool outputIsTerminal = true) {
    try {
      reader::ReportRunTimeFailure(console, reader::RunTimeFailure{number, kPlace}, Output(inputIsTerminal, outputIsTerminal));
    } catch (const console::ProgramEnd& end) {
      return end.exitCode;
    }
    // ADD_FAILURE is used because FAIL returns without a value and cannot stand in a function that
    // returns int. The -1 then fails the caller's check for 0 as well.
    ADD_FAILURE() << "the report returned";
    return -1;
  }
};

// The two row numbers are separate so that a scrolled row can be compared with its old place.
// fromColumn skips cells that a message has overwritten.
void ExpectRowsEqual(const console::ScreenModel& actual, int actualRow, const console::ScreenModel& expected,
                     int expectedRow, int fromColumn = 1) {
  for (int column = fromColumn; column <= 80; ++column) {
    EXPECT_EQ(actual.Cell(actualRow, column), expected.Cell(expectedRow, column))
        << "row " << actualRow << ", column " << column;
  }
}

TEST(RunTimeErrorMessages, GiveTheMessageOrUnprintableError) {
  const struct {
    int number;
    const char* message;
  } cases[] = {
      {5, "Illegal function call"}, {14, "Out of string space"}, {53, "File not found"},
      {57, "Device I/O error"},     {75, "Path/File access error"}, {76, "Path not found"},
      {0, "Unprintable error"},     {8, "Unprintable error"},  {77, "Unprintable error"},
      {-53, "Unprintable error"},
  };
  for (const auto& c : cases) EXPECT_EQ(reader::MessageForError(c.number), c.message) << c.number;
}

TEST(FailureReportLine, NamesTheMessageTheModuleAndTheAddress) {
  // Both halves of the address are padded to four upper-case hex digits, so 0x2A prints as 002A.
  EXPECT_EQ(reader::FailureReportLine({53, kPlace}), "File not found in module KELVO002 at address 1F3A:0150");
  EXPECT_EQ(reader::FailureReportLine({99, {0, 0x2A}}), "Unprintable error in module KELVO002 at address 0000:002A");
}

// The missing-article example: the frame on view, the cursor at (1, 1).
TEST_F(ReportTest, MissingFileReportsOnRowTwoAndWaitsForOneKey) {
  DrawFrame();
  console.MoveCursor(1, 1);
  console.Present();
  // A copy, since the report goes on to change the console's own model.
  const console::ScreenModel before = console.Model();
  terminal.Type("a");  // typed ahead: dropped, it must not end the wait
  terminal.TypeExtended(80);
  console::ScreenModel atPause;
  int discardsBeforePause = -1;
  duringPause = [&] {
    atPause = terminal.Shown();
    // No drop has happened yet at the pause, so keys pressed during it are dropped too and cannot
    // end the wait.
    discardsBeforePause = terminal.DiscardCount();
  };

  // From row 1, a line feed leads to row 2 for the message, two more to row 4 for the prompt, and
  // the last one to row 5 after the key.
  EXPECT_EQ(Report(reader::kFileNotFound), 0);

  const auto& screen = terminal.Shown();
  const std::string line = "File not found in module KELVO002 at address 1F3A:0150";
  EXPECT_EQ(RowBytes(screen, 2).substr(0, line.size()), line);
  // The message has 54 characters, so from column 55 on the old frame must still be there: the
  // report does not clear the rest of the row.
  ExpectRowsEqual(screen, 2, before, 2, static_cast<int>(line.size()) + 1);
  for (int column = 1; column <= 80; ++column) {
    // The text takes over the colours already in the cells. Row 2 keeps 2 on 2, although the frame
    // left the current colours at 9 on 1.
    EXPECT_EQ(screen.Cell(2, column).attribute, before.Cell(2, column).attribute) << "column " << column;
    EXPECT_EQ(screen.Cell(4, column).attribute, before.Cell(4, column).attribute) << "column " << column;
  }
  ExpectRowsEqual(screen, 1, before, 1);
  ExpectRowsEqual(screen, 3, before, 3);
  EXPECT_EQ(RowBytes(screen, 4).substr(0, kPrompt.size()), kPrompt);
  EXPECT_EQ(RowBytes(atPause, 4).substr(0, kPrompt.size()), kPrompt) << "the prompt is on view before the wait";
  EXPECT_EQ(atPause.CursorRow(), 4);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(terminal.KeysLeft(), 0u) << "the key typed after the drop was the one taken";
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(discardsBeforePause, 0) << "the pause comes before the drop";
  EXPECT_GE(terminal.DiscardCount(), 1);
  EXPECT_EQ(standardOutput, "");
}

TEST_F(ReportTest, AnyKeyEndsTheWaitExtendedKeysIncluded) {
  const struct {
    const char* name;
    std::function<void(ScriptedTerminal&)> press;
  } keys[] = {
      {"Enter", [](ScriptedTerminal& t) { t.Type("\r"); }},
      {"PgDn", [](ScriptedTerminal& t) { t.TypeExtended(81); }},
      {"Ctrl+C", [](ScriptedTerminal& t) { t.Type("\x03"); }},
      {"the break key", [](ScriptedTerminal& t) { t.TypeBreak(); }},
      {"a pointer press", [](ScriptedTerminal& t) { t.Point({console::PointerKind::Press, 4, 20}); }},
      {"a wheel step, then Enter",
       [](ScriptedTerminal& t) {
         // A wheel step must not end the wait. If it did, Enter and the z would both remain and
         // the count below would be 2.
         t.Point({console::PointerKind::WheelUp, 4, 20});
         t.Type("\r");
       }},
  };
  // Each key needs its own keyboard and console, because a report ends the run and the drop hook
  // fires only once.
  for (const auto& key : keys) {
    LateKeyboard keyboard;
    keyboard.pressAfterDiscard = [&](ScriptedTerminal& t) {
      key.press(t);
      t.Type("z");  // after the one key: stays
    };
    console::Console screen(keyboard, reader::kConsoleSettings);
    // No byte writer is given: with both streams on a terminal the report goes to the screen
    // alone.
    const reader::ReportOutput output{true, true, nullptr, [] {}};
    try {
      reader::ReportRunTimeFailure(screen, {reader::kFileNotFound, kPlace}, output);
      ADD_FAILURE() << key.name << ": the report returned";
    } catch (const console::ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, 0) << key.name;
    }
    EXPECT_EQ(keyboard.KeysLeft(), 1u) << key.name;
    EXPECT_EQ(screen.Model().CursorRow(), 5) << key.name;
  }
}

// From row 25 every line feed scrolls the whole screen, row 25 included.
TEST_F(ReportTest, OnRowTwentyFiveTheWholeScreenScrolls) {
  DrawFrame();
  console.MoveCursor(25, 1);
  const console::ScreenModel before = console.Model();

  EXPECT_EQ(Report(reader::kPathNotFound), 0);

  // Four line feeds: before the message, after it, before and after the prompt.
  const auto& screen = terminal.Shown();
  // Four scrolls move old row 5 to row 1 and old row 25 to row 21. The message, first written on
  // row 25, is carried up three rows to 22 by the line feeds after it, and the prompt one row to
  // 24.
  for (int row = 1; row <= 21; ++row) ExpectRowsEqual(screen, row, before, row + 4);
  const std::string line = "Path not found in module KELVO002 at address 1F3A:0150";
  EXPECT_EQ(RowBytes(screen, 22).substr(0, line.size()), line);
  EXPECT_EQ(RowBytes(screen, 23), std::string(80, ' '));
  EXPECT_EQ(RowBytes(screen, 24).substr(0, kPrompt.size()), kPrompt);
  EXPECT_EQ(RowBytes(screen, 25), std::string(80, ' '));
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

// Either stream redirected: no prompt, no pause, no key taken. The text goes
// to standard output as bytes, or onto the screen when that is where
// standard output is.
TEST_F(ReportTest, RedirectedStreamsGetTheReportWithoutPromptOrWait) {
  const std::string line = "Device I/O error in module KELVO002 at address 1F3A:0150";
  const struct {
    const char* name;
    bool inputIsTerminal;
    bool outputIsTerminal;
  } cases[] = {
      {"output redirected", true, false},
      {"input redirected", false, true},
      {"both redirected", false, false},
  };
  for (const auto& c : cases) {
    // A plain ScriptedTerminal, so no key is added behind the test's back and both typed keys must
    // still be there at the end.
    ScriptedTerminal keyboard;
    console::Console screen(keyboard, reader::kConsoleSettings);
    screen.SetColours(14, 1);
    screen.ClearWindow();
    // Brings the terminal up to date before the copy is taken; the redirected case compares what
    // is shown afterwards with this state.
    screen.Present();
    const console::ScreenModel before = screen.Model();
    keyboard.TypeCharacters("ab");
    std::string bytes;
    bool paused = false;
    const reader::ReportOutput output{c.inputIsTerminal, c.outputIsTerminal,
                                      [&](std::string_view text) { bytes += text; }, [&] { paused = true; }};
    try {
      reader::ReportRunTimeFailure(screen, {reader::kDeviceIoError, kPlace}, output);
      ADD_FAILURE() << c.name << ": the report returned";
    } catch (const console::ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, 0) << c.name;
    }
    EXPECT_FALSE(paused) << c.name;
    EXPECT_EQ(keyboard.KeysLeft(), 2u) << c.name;
    EXPECT_EQ(keyboard.DiscardCount(), 0) << c.name;
    const auto& shown = keyboard.Shown();
    // Only the case with redirected input gets here. The line feeds around the message take the
    // cursor from row 1 to row 3, and row 4 stays empty because there is no prompt.
    if (c.outputIsTerminal) {
      EXPECT_EQ(bytes, "") << c.name;
      EXPECT_EQ(RowBytes(shown, 2).substr(0, line.size()), line) << c.name;
      EXPECT_EQ(RowBytes(shown, 4), std::string(80, ' ')) << c.name << ": no prompt";
      EXPECT_EQ(shown.CursorRow(), 3) << c.name;
    } else {
      // The same line feeds reach a redirected output as CR LF pairs, without cursor movement or
      // colours, and the screen stays exactly as it was.
      EXPECT_EQ(bytes, "\r\n" + line + "\r\n") << c.name;
      EXPECT_EQ(console::testing::DumpScreen(shown), console::testing::DumpScreen(before)) << c.name;
    }
  }
}

TEST_F(ReportTest, ANumberWithoutAMessageIsAnUnprintableError) {
  console.MoveCursor(1, 1);
  EXPECT_EQ(Report(3), 0);
  const std::string line = "Unprintable error in module KELVO002 at address 1F3A:0150";
  // The extra blank shows that the line ends after the address.
  EXPECT_EQ(RowBytes(terminal.Shown(), 2).substr(0, line.size() + 1), line + " ");
}

}  // namespace
