// The console demo program in a pseudo-terminal: what a person sees of its
// test pattern, the keys it reports, line entry, the break, and the terminal
// it leaves behind on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/harness/keys.h"
#include "tests/harness/output_repertoire.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using harness::LaunchOptions;
using harness::PtySession;
using harness::ScreenSnapshot;
namespace keys = harness::keys;

using harness::kWait;

// The glyphs of a row's first `count` columns.
std::string Text(const ScreenSnapshot& screen, int row, int first, int count) {
  // Counts columns, not bytes: a glyph such as é adds two bytes to the result but uses up one of
  // the `count` columns. Rows and columns are numbered from 1.
  std::string text;
  for (int column = first; column < first + count; ++column) console::AppendUtf8(screen.At(row, column).glyph, text);
  return text;
}

std::string Trimmed(std::string text) {
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
  // is erased. For "key: 41  " the last other character is at 6 and the erasing starts at 7.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// How the terminal is described to the demo, and how its screen is read.
struct Described {
  std::vector<std::pair<std::string, std::string>> environment;
  // Has to agree with the environment above: the emulator's bytes are interpreted by this form, so
  // a mismatch would make correct output read as wrong colours or glyphs. The flag is set only by
  // the test that asks for code page 437.
  harness::ScreenReading reading{console::ColourFormKind::Vga256, false};
};

// Returns without waiting for any output. Tests whose program ends by itself use it directly, as
// the state Ready waits for need not come about there.
std::unique_ptr<PtySession> Launch(std::vector<std::string> arguments = {}, int rows = 25, int columns = 80,
                                   const Described& described = {}) {
  LaunchOptions options;
  options.argv = {CONSOLE_DEMO_PATH};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.rows = rows;
  options.columns = columns;
  options.environment = described.environment;
  options.reading = described.reading;
  return PtySession::Launch(options);
}

// Launched and waiting for its first key: the pattern is up, and a shown
// cursor on row 20 (a hidden one stands wherever the drawing left it).
std::unique_ptr<PtySession> Ready(std::vector<std::string> arguments = {}, int rows = 25, int columns = 80,
                                  const Described& described = {}) {
  auto session = Launch(std::move(arguments), rows, columns, described);
  // EXPECT rather than ASSERT, since the function has to return the session. After a failure the
  // test goes on and its later waits fail as well.
  EXPECT_TRUE(session->WaitUntil(
      [](const ScreenSnapshot& screen) {
        // The title alone is not enough, as it stands on the first row and more is drawn below it.
        // A shown cursor at the start of row 20 tells that the drawing is over.
        const bool cursorInPlace = screen.CursorRow() == 20 && screen.CursorColumn() == 1;
        return screen.RowContains(1, "Console demo") && (cursorInPlace || !screen.CursorVisible());
      },
      kWait))
      << session->Screen().RowText(1);
  return session;
}

// The whole row has to match, so remains of a longer report are noticed: "key: 41" written over
// "key: 00 48" without clearing the rest would leave "key: 41 48".
bool WaitForKeyRow(PtySession& session, const std::string& expected) {
  return session.WaitUntil([&](const ScreenSnapshot& screen) { return Trimmed(screen.RowText(20)) == expected; },
                           kWait);
}

TEST(ConsoleDemo, TestPatternShowsColoursBlinkAndEveryGlyph) {
  // The screen is the terminal's top-left 80 x 25 also on a larger terminal.
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    auto session = Ready({}, rows, columns);
    // All checks below read one snapshot, so it is taken only after the output has come to rest.
    ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));
    const ScreenSnapshot screen = session->Screen();

    for (int foreground = 0; foreground < 16; ++foreground) {
      // Each label is four columns wide: foreground 5 is " f05" in columns 21 to 24.
      const int column = 1 + foreground * 4;
      char label[8];
      std::snprintf(label, sizeof label, " f%02d", foreground);
      EXPECT_EQ(Text(screen, 2, column, 4), label);
      for (int c = column; c < column + 4; ++c) {
        EXPECT_EQ(screen.At(2, c).foreground, foreground) << "row 2, column " << c;
        EXPECT_EQ(screen.At(2, c).background, 0) << "row 2, column " << c;
      }
    }
    for (int background = 0; background < 8; ++background) {
      // Background 3 has its "b" in column 14.
      const int column = 2 + background * 4;  // the "b" of " bN "
      EXPECT_EQ(screen.At(3, column).glyph, U'b');
      EXPECT_EQ(screen.At(3, column).background, background) << "background " << background;
      EXPECT_EQ(screen.At(3, column).foreground, 15);
    }
    EXPECT_EQ(Text(screen, 4, 1, 6), "blink ");
    // The blank after the word, in column 6, is checked separately below: blinking must end with
    // the word.
    for (int column = 1; column <= 5; ++column) {
      EXPECT_TRUE(screen.At(4, column).blink) << "column " << column;
      // 0xCE taken apart: 0x80 is blink, the next three bits hold background 4 (red) and the low
      // four bits hold foreground 14 (yellow).
      EXPECT_EQ(screen.Attribute(4, column), 0xCE) << "column " << column;  // blinking yellow on red
    }
    EXPECT_FALSE(screen.At(4, 6).blink);

    for (int code = 0; code < 256; ++code) {
      // The 256 codes fill four rows of 64: code 200 is at row 5 + 3 = 8, column 1 + 8 = 9.
      const auto& cell = screen.At(5 + code / 64, 1 + code % 64);
      EXPECT_EQ(cell.glyph, console::Cp437ToUnicode(static_cast<std::uint8_t>(code))) << "code " << code;
      // Code 0 is expected back as 32, the space. Every other code has to read back as itself.
      EXPECT_EQ(cell.code, code == 0 ? 32 : code) << "code " << code;
      EXPECT_EQ(screen.Attribute(5 + code / 64, 1 + code % 64), 7) << "code " << code;
    }
    // Goes over the whole terminal and not just the 80 x 25 part, so on the 100 x 30 one it also
    // proves that nothing was drawn outside.
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        const auto& cell = screen.At(row, column);
        EXPECT_FALSE(cell.bold || cell.reverse || cell.underline) << "row " << row << ", column " << column;
        if (row > 25 || column > 80) {
          EXPECT_EQ(cell.glyph, U' ') << "row " << row << ", column " << column;
        }
      }
    }
    EXPECT_TRUE(screen.CursorVisible());
  }
}

TEST(ConsoleDemo, ReaderSettingsHideTheCursor) {
  auto session = Ready({"--reader"});
  EXPECT_FALSE(session->Screen().CursorVisible());
  session->Type("x");
  // 78 is the hexadecimal code of "x". Once it is shown, the demo has handled a key and redrawn a
  // row, and the cursor must still be hidden.
  ASSERT_TRUE(WaitForKeyRow(*session, "key: 78"));
  EXPECT_FALSE(session->Screen().CursorVisible());
}

TEST(ConsoleDemo, KeysArriveAsPcKeyStrings) {
  struct Case {
    std::string typed;
    std::string shown;
  };
  // The reports are hexadecimal. An ordinary character is one byte, in code page 437 where it is
  // not ASCII: é arrives as the UTF-8 bytes c3 a9 and is shown as 82. Special keys are a 00
  // followed by a second byte. Neighbouring cases must differ in what they show, or the wait for
  // the second would be met by the row the first one left.
  const std::vector<Case> cases = {
      {"A", "key: 41"},           {std::string(keys::Up), "key: 00 48"},
      {std::string(keys::Down), "key: 00 50"}, {std::string(keys::Left), "key: 00 4b"},
      {std::string(keys::Right), "key: 00 4d"}, {std::string(keys::Home), "key: 00 47"},
      {std::string(keys::End), "key: 00 4f"},  {std::string(keys::PgUp), "key: 00 49"},
      {std::string(keys::PgDn), "key: 00 51"}, {std::string(keys::Ins), "key: 00 52"},
      {std::string(keys::Del), "key: 00 53"},  {keys::F(1), "key: 00 3b"},
      {keys::F(10), "key: 00 44"},       {keys::Alt('n'), "key: 00 31"},
      {keys::Alt('m'), "key: 00 32"},    {"\xc3\xa9", "key: 82"},  // é
      {std::string(keys::Enter), "key: 0d"},   {std::string(keys::Backspace), "key: 08"},
      {std::string(keys::Tab), "key: 09"},     {keys::Ctrl('C'), "key: 03"},
      {std::string(keys::Esc), "key: 1b"},     {"\xe2\x96\x91", "key: b0"},  // ░
      {"\x1b[P", "key: 00 53"},  // st's Delete
  };
  auto session = Ready();
  // All keys go to one session, each typed only after the one before it was reported. This also
  // keeps the lone Esc apart from the bytes of the next case, with which it could otherwise be
  // taken for one key.
  for (const Case& c : cases) {
    session->Type(c.typed);
    EXPECT_TRUE(WaitForKeyRow(*session, c.shown))
        << ::testing::PrintToString(c.typed) << " shows " << Trimmed(session->Screen().RowText(20));
    EXPECT_EQ(session->Screen().CursorRow(), 20);
    // The cursor stands just after the report: "key: 41" has 7 characters, so column 8. The
    // expected texts are pure ASCII, so their size in bytes is also their width.
    EXPECT_EQ(session->Screen().CursorColumn(), static_cast<int>(c.shown.size()) + 1);
  }
  // A character the code page lacks is dropped: the next key is the next shown.
  session->Type("€A");
  // The row still shows "key: 00 53" from the last case, so this match can only come from the A.
  EXPECT_TRUE(WaitForKeyRow(*session, "key: 41"));
}

// An entry of the terminfo database of its own, with keys nothing else
// knows, compiled into a scratch folder.
TEST(ConsoleDemo, KeysTheTerminfoEntryNamesAreDecoded) {
  harness::ScratchFolder terminfo("terminfo");
  // The entry overrides Home and F1 and takes all else from xterm-256color, which must therefore
  // be in the system's terminfo database for the compilation to succeed.
  const std::string source = terminfo.Write(
      "kelvo-keys.src", "kelvo-keys|a terminal with keys of its own,\n\tkhome=\\E[9~, kf1=\\E[Y, use=xterm-256color,\n");
  const std::string compile = "tic -x -o " + terminfo.Path().string() + " " + source + " 2>&1";
  // A missing tic also gives a result other than 0, so the test stops here rather than with a
  // confusing key failure.
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;

  // TERM names the entry and TERMINFO the folder where it is looked up. Both are needed, as the
  // entry is not in the system's database.
  auto session = Ready({}, 25, 80, {{{"TERM", "kelvo-keys"}, {"TERMINFO", terminfo.Path().string()}}});
  session->Type("\x1b[9~");
  EXPECT_TRUE(WaitForKeyRow(*session, "key: 00 47")) << Trimmed(session->Screen().RowText(20));
  session->Type("\x1b[Y");
  EXPECT_TRUE(WaitForKeyRow(*session, "key: 00 3b")) << Trimmed(session->Screen().RowText(20));
  // The entry names another sequence for Home, yet the common one must still work beside it. F1
  // was shown last, so the row has to change for this wait to succeed.
  session->Type(keys::Home);  // the usual one still
  EXPECT_TRUE(WaitForKeyRow(*session, "key: 00 47"));

  // Without the entry neither is a key.
  auto plain = Ready();
  // The A at the end gives the wait a key it can recognise.
  plain->Type("\x1b[9~\x1b[YA");
  EXPECT_TRUE(WaitForKeyRow(*plain, "key: 41")) << Trimmed(plain->Screen().RowText(20));
}

// A terminal of code page 437 sends the codes themselves, and is sent them.
TEST(ConsoleDemo, CodePage437TerminalTypesAndShowsTheCodes) {
  // The variable makes the demo use the code page, and the true makes the emulator read its output
  // the same way.
  auto session = Ready({}, 25, 80, {{{"KELVO_CHARSET", "cp437"}}, {console::ColourFormKind::Vga256, true}});
  session->Type("\x82");
  EXPECT_TRUE(WaitForKeyRow(*session, "key: 82")) << Trimmed(session->Screen().RowText(20));
  session->Type("r");
  ASSERT_TRUE(session->WaitForRow(22, "line: ", kWait));
  // One byte for each character, é, ░ and █, and then the CR that ends the entry.
  session->Type("\x82\xb0\xdb\r");
  EXPECT_TRUE(session->WaitForRow(23, "got: [é░█]", kWait)) << session->Screen().RowText(23);
  // Holds the first bytes found outside the permitted output, and is empty when there are none.
  const auto foreign = harness::FirstForeignBytes(session->RawOutput(), {}, harness::GlyphBytes::Cp437);
  EXPECT_FALSE(foreign) << *foreign;
}

// Rows 2 and 3 of the test pattern as the form in use shows them: the
// sixteen foregrounds, the eight backgrounds.
void ExpectColourRows(const ScreenSnapshot& screen, console::ColourFormKind form) {
  // Mono has no colours to compare, so the form is judged by attributes: foregrounds 8 to 15 are
  // bold and every background except 0 is reversed. Foreground 9 is thus bold and background 1
  // reversed. The other forms must give back the exact colour numbers.
  const bool mono = form == console::ColourFormKind::Mono;
  for (int foreground = 0; foreground < 16; ++foreground) {
    // Column 2 + 4n is the "f" of label n, a cell with a visible glyph.
    const auto& cell = screen.At(2, 2 + foreground * 4);
    if (mono) {
      EXPECT_EQ(cell.bold, foreground >= 8) << "foreground " << foreground;
      EXPECT_FALSE(cell.reverse) << "foreground " << foreground;
    } else {
      EXPECT_EQ(cell.foreground, foreground) << "foreground " << foreground;
    }
  }
  for (int background = 0; background < 8; ++background) {
    const auto& cell = screen.At(3, 2 + background * 4);
    if (mono) {
      EXPECT_EQ(cell.reverse, background != 0) << "background " << background;
    } else {
      EXPECT_EQ(cell.background, background) << "background " << background;
    }
  }
}

TEST(ConsoleDemo, EveryColourFormOnRequest) {
  using console::ColourFormKind;
  auto session = Ready({}, 25, 80, {{{"KELVO_COLOURS", "vga24"}}, {ColourFormKind::Vga24, false}});
  ASSERT_TRUE(session->WaitForRow(10, "colours: vga24", kWait)) << session->Screen().RowText(10);
  ExpectColourRows(session->Screen(), ColourFormKind::Vga24);
  // The order in which the "f" key steps through the forms, beginning after vga24 and coming round
  // to it again. The list has to follow the demo's order, as each step waits for the name of the
  // next form.
  for (const ColourFormKind form :
       {ColourFormKind::Vga256, ColourFormKind::Ansi16, ColourFormKind::Ansi8, ColourFormKind::Mono, ColourFormKind::Vga24}) {
    SCOPED_TRACE(std::string(console::ColourFormName(form)));
    // Set before the key is typed, so that the redrawing it causes is already read in the new
    // form.
    session->SetReading({form, false});
    session->Type("f");
    ASSERT_TRUE(session->WaitForRow(10, "colours: " + std::string(console::ColourFormName(form)), kWait))
        << session->Screen().RowText(10);
    // The name on row 10 may appear before the rest of the redrawing has arrived.
    ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));
    ExpectColourRows(session->Screen(), form);
  }
  session->Type("q");
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 0);
}

TEST(ConsoleDemo, ColourFormsSideBySide) {
  // With this option the demo prints its table and ends without a key, so Launch is used and the
  // exit comes before the snapshot.
  auto session = Launch({"--colour-forms"});
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 0);
  const ScreenSnapshot screen = session->Screen();
  // Each form takes two rows, foregrounds above backgrounds, so the third form starts on row 5.
  int row = 1;
  for (const console::ColourFormKind form : console::kColourForms) {
    const std::string name(console::ColourFormName(form));
    SCOPED_TRACE(name);
    EXPECT_TRUE(screen.RowText(row).starts_with(name)) << screen.RowText(row);
    const bool mono = form == console::ColourFormKind::Mono;
    for (int foreground = 0; foreground < 16; ++foreground) {
      // The samples start further right than in the test pattern because the form's name comes
      // first: foreground 15 is read at column 70.
      const auto& cell = screen.At(row, 10 + foreground * 4);
      if (mono) {
        EXPECT_EQ(cell.bold, foreground >= 8) << "foreground " << foreground;
      } else {
        // One screen holds several forms at once, so no single reading of the session suits them
        // all. Each cell is interpreted by the form of its own row.
        EXPECT_EQ(harness::ReadForeground(cell, form), foreground) << "foreground " << foreground;
      }
    }
    for (int background = 0; background < 8; ++background) {
      const auto& cell = screen.At(row + 1, 10 + background * 4);
      if (mono) {
        EXPECT_EQ(cell.reverse, background != 0) << "background " << background;
      } else {
        EXPECT_EQ(harness::ReadBackground(cell, form), background) << "background " << background;
      }
    }
    row += 2;
  }
  const auto foreign = harness::FirstForeignBytes(session->RawOutput());
  EXPECT_FALSE(foreign) << *foreign;
}

TEST(ConsoleDemo, LineEntryEchoesAndReturnsTheLine) {
  auto session = Ready();
  session->Type("r");
  ASSERT_TRUE(session->WaitForRow(22, "line: ", kWait));
  // The x is there to be removed: the line returned must lack it, and é, two bytes when typed,
  // must count as one character.
  session->Type("hx");
  session->Type(keys::Backspace);
  session->Type("\xc3\xa9!");
  ASSERT_TRUE(session->WaitForRow(22, "line: hé!", kWait)) << session->Screen().RowText(22);
  // "line: " takes six columns and "hé!" three, which puts the cursor in column 10.
  EXPECT_EQ(session->Screen().CursorColumn(), 10);
  session->Type(keys::Enter);
  EXPECT_TRUE(session->WaitForRow(23, "got: [hé!]", kWait)) << session->Screen().RowText(23);
}

TEST(ConsoleDemo, BeepRingsTheBell) {
  auto session = Ready();
  session->Type("b");
  ASSERT_TRUE(WaitForKeyRow(*session, "key: 62"));
  // Lets any further output arrive before counting, so that a second bell would not be missed.
  ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));
  EXPECT_EQ(session->BellCount(), 1);
}

TEST(ConsoleDemo, ScrollMovesOnlyTheWindow) {
  struct Case {
    std::string mode;
    int scrolledRow;  // where "scrolled", written on the window's bottom row, ends up
    bool cursorShown;
  };
  // The text starts on the window's bottom row and moves up by one: from 25 to 24, or from 24 to
  // 23 where the window ends a row earlier.
  const Case cases[] = {
      {"--appform", 24, true},  // window 1-25
      {"--reader", 23, false},  // window 1-24: row 25 stays out of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto session = Ready({c.mode});
    session->Type("s");
    ASSERT_TRUE(session->WaitForRow(c.scrolledRow, "scrolled", kWait)) << session->Screen().RowText(c.scrolledRow);
    const ScreenSnapshot screen = session->Screen();
    EXPECT_TRUE(screen.RowContains(1, " f00 f01")) << "row 2 moved to row 1";
    // The row that scrolling opened at the bottom of the window has to be blank: 25 for the first
    // case, 24 for the second.
    EXPECT_EQ(Trimmed(screen.RowText(c.scrolledRow + 1)), "");
    ASSERT_EQ(screen.CursorVisible(), c.cursorShown);
    if (c.cursorShown) {  // a hidden cursor stands wherever the output left it
      EXPECT_EQ(screen.CursorRow(), c.scrolledRow + 1);
      EXPECT_EQ(screen.CursorColumn(), 1);
    }
  }
}

TEST(ConsoleDemo, ClearBlanksTheWindowAndHomesTheCursor) {
  auto session = Ready();
  session->Type("c");
  ASSERT_TRUE(session->WaitUntil(
      [](const ScreenSnapshot& screen) {
        // Blank rows and the cursor's position are tested in the same snapshot, so a screen that
        // is cleared before the cursor moves just keeps the wait going.
        for (int row = 1; row <= 25; ++row) {
          if (!Trimmed(screen.RowText(row)).empty()) return false;
        }
        return screen.CursorRow() == 1 && screen.CursorColumn() == 1;
      },
      kWait))
      << session->Screen().Dump();
}

TEST(ConsoleDemo, BreakDuringEntryEndsWithCaretCAnd255) {
  // The break key and an interrupt signal are the same break.
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGINT" : "Ctrl+\\");
    // The mode matters: under --appform a break ends the program, while the test after this one
    // shows that --reader ignores it.
    auto session = Ready({"--appform"});
    session->Type("r");
    ASSERT_TRUE(session->WaitForRow(22, "line: ", kWait));
    session->Type("abc");
    // The entry must have been echoed before the break is sent, or the row compared below could
    // lack some of its letters.
    ASSERT_TRUE(session->WaitForRow(22, "line: abc", kWait));
    if (bySignal) {
      session->SendSignal(SIGINT);
    } else {
      session->Type(keys::Break);
    }
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 255);
    const ScreenSnapshot screen = session->Screen();
    // Both kinds of break are shown as ^C, although the key typed is Ctrl+\.
    EXPECT_EQ(Trimmed(screen.RowText(22)), "line: abc^C");
    EXPECT_EQ(Trimmed(screen.RowText(23)), "");  // no "got:" line, no report
    // The break also ends the line, so a shell's prompt would start on a row of its own.
    EXPECT_EQ(screen.CursorRow(), 23);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(session->Modes(), session->StartModes());
  }
}

TEST(ConsoleDemo, BreakIsIgnoredWithTheBreakCheckOff) {
  auto session = Ready({"--reader"});
  session->Type("r");
  ASSERT_TRUE(session->WaitForRow(22, "line: ", kWait));
  session->Type("ab");
  session->Type(keys::Break);
  // Typing goes on after the break, and the result "abc" shows that the break neither ended the
  // entry nor left a character in it.
  session->Type("c\r");
  EXPECT_TRUE(session->WaitForRow(23, "got: [abc]", kWait)) << session->Screen().RowText(23);
  // Here the timeout is the expected result: the program must still be running, so the wait is
  // kept short.
  EXPECT_FALSE(session->WaitForExit(50ms).has_value());
}

// Every way out leaves the terminal as the program found it: the modes, the
// cursor shown, colours reset (what the shell writes next is 7 on 0) and
// lines wrapping again.
TEST(ConsoleDemo, TerminalIsRestoredOnEveryWayOut) {
  struct Case {
    const char* name;
    const char* mode;
    std::function<void(PtySession&)> end;
    // In the order exited, code, signal. After SIGTERM and SIGHUP the program must be seen to die
    // of that signal, not to exit with a code, and still have restored the terminal first.
    harness::ExitStatus expected;
  };
  const Case cases[] = {
      {"q", "--reader", [](PtySession& s) { s.Type("q"); }, {true, 0, 0}},
      {"break in an entry", "--appform",
       [](PtySession& s) {
         s.Type("r");
         // Inside the lambda a failed ASSERT returns from the lambda only. The test then goes on
         // to wait for an exit.
         ASSERT_TRUE(s.WaitForRow(22, "line: ", kWait));
         s.Type(keys::Break);
       },
       {true, 255, 0}},
      {"SIGTERM", "--reader", [](PtySession& s) { s.SendSignal(SIGTERM); }, {false, -1, SIGTERM}},
      {"SIGHUP", "--reader", [](PtySession& s) { s.SendSignal(SIGHUP); }, {false, -1, SIGHUP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = Ready({c.mode});  // the reader's settings hide the cursor while it runs
    session->Type(keys::Up);
    ASSERT_TRUE(WaitForKeyRow(*session, "key: 00 48"));
    // Without this the comparison after the exit would prove nothing, since modes that were never
    // changed would be equal too.
    EXPECT_NE(session->Modes(), session->StartModes());  // raw mode while running
    c.end(*session);
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->exited, c.expected.exited);
    EXPECT_EQ(status->code, c.expected.code);
    EXPECT_EQ(status->signal, c.expected.signal);
    EXPECT_EQ(session->Modes(), session->StartModes());
    EXPECT_TRUE(session->Screen().CursorVisible());
    EXPECT_TRUE(session->Screen().RowContains(1, "Console demo")) << "the last picture stays";
    const std::string raw = session->RawOutput();
    // These sequences switch to the alternate screen. Leaving that screen would bring the earlier
    // contents back and take the last picture away.
    for (const char* alternateScreen : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"}) {
      EXPECT_EQ(raw.find(alternateScreen), std::string::npos) << "no alternate screen";
    }

    // What a shell would print next.
    session->FeedEmulator("\x1b[10;1H" + std::string(85, 'x'));
    const ScreenSnapshot after = session->Screen();
    // 85 letters from the start of row 10 fill its 80 columns, and the other five go on to row 11.
    // With wrapping still off they would all have stayed on row 10.
    EXPECT_EQ(after.At(10, 80).glyph, U'x');
    EXPECT_EQ(Text(after, 11, 1, 6), "xxxxx ") << "autowrap is on again";
    EXPECT_EQ(after.Attribute(11, 1), 7);
  }
}

TEST(ConsoleDemo, TooSmallTerminalIsRefusedBeforeAnythingIsDrawn) {
  // One row too few, one column too few, and both far too small: each dimension has to be checked
  // by itself.
  for (const auto& [rows, columns] : {std::pair{24, 80}, std::pair{25, 79}, std::pair{10, 40}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    auto session = Launch({}, rows, columns);
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_NE(status->code, 0);
    const ScreenSnapshot screen = session->Screen();
    EXPECT_NE(Trimmed(screen.RowText(1)), "") << "a message says why";
    // The title is looked for on every row, since a pattern drawn first and then scrolled by the
    // message would not have it on row 1.
    for (int row = 1; row <= rows; ++row) EXPECT_FALSE(screen.RowContains(row, "Console demo"));
    EXPECT_EQ(session->Modes(), session->StartModes());
  }
}

TEST(ConsoleDemo, CursorBelowRow25MovesEarlierOutputUp) {
  // A shell wrote 34 lines on an 80 x 40 terminal; the cursor is on row 35.
  LaunchOptions options;
  // exec replaces the shell with the demo, so the exit status read at the end is the demo's own.
  options.argv = {"/bin/sh", "-c",
                  "i=1; while [ $i -le 34 ]; do echo \"earlier $i\"; i=$((i+1)); done; exec " CONSOLE_DEMO_PATH};
  options.rows = 40;
  options.columns = 80;
  auto session = PtySession::Launch(options);
  // Unlike in Ready, the cursor must be on row 20 here, as the demo runs with its default
  // settings, which show it.
  ASSERT_TRUE(session->WaitUntil(
      [](const ScreenSnapshot& screen) { return screen.RowContains(1, "Console demo") && screen.CursorRow() == 20; },
      kWait))
      << session->Screen().RowText(1);
  ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));

  // Moved up by ten rows, so the program's cursor started on row 25: lines
  // 1-10 went up into the scrollback, not lost.
  std::vector<std::string> expectedGone;
  // From row 35 to row 25 is ten rows, so "earlier 1" to "earlier 10" leave the screen. The other
  // 24 lines move to rows 1 to 24, where the pattern is drawn over them.
  for (int i = 1; i <= 10; ++i) expectedGone.push_back("earlier " + std::to_string(i));
  EXPECT_EQ(session->ScrolledOffLines(), expectedGone);
  const ScreenSnapshot screen = session->Screen();
  // The rows below the program's 25 must hold neither earlier output nor any part of the pattern.
  for (int row = 26; row <= 40; ++row) EXPECT_EQ(Trimmed(screen.RowText(row)), "") << "row " << row;

  session->Type("q");
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
}

}  // namespace
