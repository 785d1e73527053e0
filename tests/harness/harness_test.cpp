// The harness itself, driven by small shell programs and by bytes fed
// straight into the emulator.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "console/model/screen_model.h"
#include "console/output/colour_form.h"
#include "console/testing/screen_dump.h"
#include "keys.h"
#include "process_table.h"
#include "pty_session.h"

namespace harness {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<PtySession> Shell(const std::string& script, LaunchOptions options = {}) {
  options.argv = {"/bin/sh", "-c", script};
  return PtySession::Launch(options);
}

ScreenSnapshot Fed(std::string_view bytes) {
  auto session = PtySession::OpenDetached();
  session->FeedEmulator(bytes);
  return session->Screen();
}

TEST(PtyHarness, ColoursComeBackAsPcColourNumbers) {
  struct Case {
    const char* sgr;
    int foreground;
    int background;
    bool blink;
  };
  const Case cases[] = {
      {"", 7, 0, false},                // the terminal's default colours
      {"\x1b[34m", 1, 0, false},        // ANSI blue is PC 1
      {"\x1b[31m", 4, 0, false},        // ANSI red is PC 4
      {"\x1b[33m", 6, 0, false},        // ANSI yellow is PC brown
      {"\x1b[36m", 3, 0, false},        // cyan stays 3
      {"\x1b[94m", 9, 0, false},        // bright blue
      {"\x1b[38;5;12m", 9, 0, false},   // bright blue by palette index
      {"\x1b[91;44m", 12, 1, false},    // light red on blue
      {"\x1b[30;47m", 0, 7, false},
      {"\x1b[37;41;5m", 7, 4, true},    // blink
      {"\x1b[5m\x1b[25m", 7, 0, false}, // blink off again
      {"\x1b[35;46m\x1b[0m", 7, 0, false},
  };
  for (const Case& c : cases) {
    const ScreenSnapshot screen = Fed(std::string(c.sgr) + "X");
    const EmulatedCell& cell = screen.At(1, 1);
    const std::string name = ::testing::PrintToString(std::string(c.sgr));
    EXPECT_EQ(cell.glyph, U'X') << name;
    EXPECT_EQ(cell.foreground, c.foreground) << name;
    EXPECT_EQ(cell.background, c.background) << name;
    EXPECT_EQ(cell.blink, c.blink) << name;
  }
}

TEST(PtyHarness, AColourOutsideTheSixteenIsNoPcColour) {
  const ScreenSnapshot screen = Fed("\x1b[38;5;200mX\x1b[0m\x1b[48;2;1;2;3mY");
  EXPECT_EQ(screen.At(1, 1).foreground, -1);
  EXPECT_EQ(screen.At(1, 2).background, -1);
  EXPECT_FALSE(screen.Attribute(1, 1).has_value());
}

// Each colour form's colours read back as the PC colours they stand for,
// and nothing else does.
TEST(PtyHarness, ColoursAreReadAsTheFormSendsThem) {
  using console::ColourFormKind;
  struct Case {
    const char* sgr;
    ColourFormKind form;
    int foreground;
    int background;
  };
  const Case cases[] = {
      {"\x1b[38;2;170;85;0;48;2;0;0;170m", ColourFormKind::Vga24, 6, 1},
      {"\x1b[38;2;255;255;255m", ColourFormKind::Vga24, 15, 0},  // default background: 0
      {"\x1b[38;2;171;170;170m", ColourFormKind::Vga24, -1, 0},  // not quite the VGA grey
      {"\x1b[37m", ColourFormKind::Vga24, -1, 0},                // a palette colour is no VGA colour
      {"\x1b[38;5;248;48;5;19m", ColourFormKind::Vga256, 7, 1},
      {"\x1b[38;5;231;48;5;130m", ColourFormKind::Vga256, 15, 6},
      {"\x1b[38;5;7m", ColourFormKind::Vga256, -1, 0},   // the terminal's own grey
      {"\x1b[38;5;250m", ColourFormKind::Vga256, -1, 0},  // a grey no PC colour stands for
      {"\x1b[1;37;44m", ColourFormKind::Ansi8, 15, 1},
      {"\x1b[33m", ColourFormKind::Ansi8, 6, 0},
      {"\x1b[1;30m", ColourFormKind::Ansi8, 8, 0},
      {"\x1b[93m", ColourFormKind::Ansi8, -1, 0},  // no bright palette colours in eight
      {"\x1b[93m", ColourFormKind::Ansi16, 14, 0},
      {"\x1b[1;7m", ColourFormKind::Mono, -1, -1},
  };
  for (const Case& c : cases) {
    auto session = PtySession::OpenDetached(25, 80, {c.form, false});
    session->FeedEmulator(std::string(c.sgr) + "X");
    const EmulatedCell cell = session->Screen().At(1, 1);
    const std::string name = std::string(console::ColourFormName(c.form)) + " " + ::testing::PrintToString(std::string(c.sgr));
    EXPECT_EQ(cell.foreground, c.foreground) << name;
    EXPECT_EQ(cell.background, c.background) << name;
  }
}

TEST(PtyHarness, CodePage437BytesAreDecodedAndUtf8CharactersMayArriveInPieces) {
  auto cp437 = PtySession::OpenDetached(25, 80, {console::ColourFormKind::Ansi16, true});
  cp437->FeedEmulator("\x82\xdb\xc9" "A");
  EXPECT_EQ(cp437->Screen().RowText(1).substr(0, 9), "é█╔A");

  // A character cut between two reads shows whole, as on a real terminal.
  auto utf8 = PtySession::OpenDetached();
  utf8->FeedEmulator("a\xe2\x95");
  utf8->FeedEmulator("\x94" "b\xc3");
  utf8->FeedEmulator("\xa9");
  EXPECT_EQ(utf8->Screen().RowText(1).substr(0, 7), "a╔bé");
}

TEST(PtyHarness, GlyphsMapBackToCodePage437) {
  const ScreenSnapshot screen = Fed("☺é⌂\u00a0 A€");
  const std::array<std::optional<std::uint8_t>, 7> expected = {1, 130, 127, 255, 32, 65, std::nullopt};
  for (int column = 1; column <= 7; ++column) {
    EXPECT_EQ(screen.At(1, column).code, expected[static_cast<std::size_t>(column - 1)]) << "column " << column;
  }
  EXPECT_EQ(screen.At(1, 8).code, 32);  // never written: a blank
  EXPECT_EQ(screen.RowText(1).substr(0, 12), "☺é⌂\u00a0 A");
}

TEST(PtyHarness, DumpHasTheFormatOfModelDumps) {
  console::ScreenModel model;
  std::array<console::ScreenCell, console::kCellCount> cells{};
  cells[console::CellIndex(1, 1)] = {'A', console::AttributeFor(1, 7)};
  cells[console::CellIndex(1, 2)] = {1, console::AttributeFor(20, 3)};
  cells[console::CellIndex(25, 80)] = {'z', console::AttributeFor(15, 0)};
  model.LoadScreenImage(cells);

  const ScreenSnapshot screen = Fed("\x1b[34;47mA\x1b[0;31;46;5m☺\x1b[0m\x1b[25;80H\x1b[97mz");
  EXPECT_EQ(console::testing::FirstDifference(console::testing::DumpScreen(model), screen.Dump()), "");
  EXPECT_EQ(screen.Dump(), console::testing::DumpScreen(model));
}

TEST(PtyHarness, CursorPositionAndVisibility) {
  auto session = PtySession::OpenDetached();
  session->FeedEmulator("\x1b[7;9H");
  EXPECT_EQ(session->Screen().CursorRow(), 7);
  EXPECT_EQ(session->Screen().CursorColumn(), 9);
  EXPECT_TRUE(session->Screen().CursorVisible());
  session->FeedEmulator("\x1b[?25l\x1b[3;1H" + std::string(80, 'x'));
  const ScreenSnapshot screen = session->Screen();
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 80);  // after writing into the last column
  session->FeedEmulator("\x1b[?25h");
  EXPECT_TRUE(session->Screen().CursorVisible());
}

TEST(PtyHarness, RawLogKeepsWhatTheEmulatorDrops) {
  auto session = Shell("printf 'a\\177b\\007'; sleep 5");
  ASSERT_TRUE(session->WaitForRow(1, "ab", 5s));
  ASSERT_TRUE(session->WaitForQuiet(100ms, 5s));
  EXPECT_EQ(session->BellCount(), 1);
  EXPECT_EQ(session->RawOutput(), "a\x7f" "b\a");
  EXPECT_EQ(session->OutputSize(), 4u);
  EXPECT_EQ(session->Screen().RowText(1).substr(0, 3), "ab ");
}

TEST(PtyHarness, AnswersTheCursorPositionQuery) {
  // The program asks where the cursor is and prints the answer it read.
  auto session = Shell(
      "stty raw -echo; printf '\\033[5;10H\\033[6n'; reply=$(dd bs=1 count=7 2>/dev/null);"
      " printf '\\033[1;1H[%s]' \"${reply#?}\"; sleep 5");
  EXPECT_TRUE(session->WaitForRow(1, "[[5;10R]", 5s)) << session->Screen().RowText(1);
}

TEST(PtyHarness, TypedKeysReachTheProgram) {
  auto session = Shell("stty raw -echo; dd bs=1 count=6 2>/dev/null | od -An -tx1; sleep 5");
  ASSERT_TRUE(session->WaitForQuiet(100ms, 5s));
  session->Type(keys::Up);
  session->Type(keys::Alt('n'));
  session->Type(keys::Ctrl('D'));
  EXPECT_TRUE(session->WaitForRow(1, "1b 5b 41 1b 6e 04", 5s)) << session->Screen().RowText(1);
}

TEST(PtyHarness, TheMouseIsReportedOnlyUnderTheModesTheProgramSet) {
  // The program turns the SGR reporting on only after the first click, and
  // shows every byte that reached it.
  auto session = Shell(
      "stty raw -echo; dd bs=1 count=1 2>/dev/null >/dev/null; printf '\\033[?1000h\\033[?1006h';"
      " dd bs=1 count=30 2>/dev/null | od -An -c | tr -d ' \\n'; sleep 5");
  ASSERT_TRUE(session->WaitForQuiet(100ms, 5s));
  session->Click(3, 4);  // no mode yet: nothing sent
  EXPECT_FALSE(session->MouseReporting());
  session->Type("x");
  ASSERT_TRUE(session->WaitForOutput("\x1b[?1006h", 0, 5s));
  EXPECT_TRUE(session->MouseReporting());
  session->Click(3, 4);
  session->Wheel(-1, 25, 80);
  EXPECT_TRUE(session->WaitForRow(1, "033[<0;4;3M033[<0;4;3m033[<64;80;25M", 5s)) << session->Screen().RowText(1);
}

TEST(PtyHarness, ReportsHowTheProgramEnded) {
  struct Case {
    const char* script;
    ExitStatus expected;
  };
  const Case cases[] = {
      {"exit 0", {true, 0, 0}},
      {"exit 3", {true, 3, 0}},
      {"kill -TERM $$", {false, -1, SIGTERM}},
      {"kill -HUP $$", {false, -1, SIGHUP}},
  };
  for (const Case& c : cases) {
    auto session = Shell(c.script);
    const auto status = session->WaitForExit(5s);
    ASSERT_TRUE(status.has_value()) << c.script;
    EXPECT_EQ(status->exited, c.expected.exited) << c.script;
    EXPECT_EQ(status->code, c.expected.code) << c.script;
    EXPECT_EQ(status->signal, c.expected.signal) << c.script;
  }
}

TEST(PtyHarness, WaitForExitTimesOutOnARunningProgramAndSignalsEndIt) {
  auto session = Shell("sleep 30");
  EXPECT_FALSE(session->WaitForExit(100ms).has_value());
  session->SendSignal(SIGTERM);
  const auto status = session->WaitForExit(5s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGTERM);
}

TEST(PtyHarness, LastOutputBeforeExitReachesTheScreen) {
  auto session = Shell("i=1; while [ $i -le 30 ]; do printf 'line %s\\n' $i; i=$((i+1)); done");
  ASSERT_TRUE(session->WaitForExit(5s).has_value());
  EXPECT_TRUE(session->Screen().RowContains(24, "line 30"));
  const std::string raw = session->RawOutput();
  EXPECT_EQ(raw.substr(raw.size() - 9), "line 30\r\n");  // nothing of the harness's own in the log
  const auto gone = session->ScrolledOffLines();
  ASSERT_GE(gone.size(), 1u);
  EXPECT_EQ(gone.front(), "line 1");
}

TEST(PtyHarness, WaitForQuietTellsSilenceFromSteadyOutput) {
  auto pausing = Shell("printf a; sleep 0.5; printf b; sleep 5");
  EXPECT_TRUE(pausing->WaitForQuiet(150ms, 3s));
  EXPECT_FALSE(pausing->Screen().RowContains(1, "b"));

  auto chattering = Shell("while :; do printf x; sleep 0.02; done");
  EXPECT_FALSE(chattering->WaitForQuiet(200ms, 600ms));
}

TEST(PtyHarness, LastOutputTimeIsWhenTheLastByteCame) {
  auto session = Shell("printf a; sleep 0.3; printf b; sleep 5");
  ASSERT_TRUE(session->WaitForOutput("a", 0, 3s));
  const auto firstSeen = std::chrono::steady_clock::now();
  ASSERT_TRUE(session->WaitForOutput("b", 0, 3s));
  const auto lastSeen = std::chrono::steady_clock::now();
  ASSERT_TRUE(session->WaitForQuiet(100ms, 3s));
  const auto last = session->LastOutputTime();
  EXPECT_GE(last, firstSeen + 200ms);  // the pause before "b" counts, the quiet after it does not
  EXPECT_LE(last, lastSeen);
}

TEST(PtyHarness, ModesShowWhatTheProgramLeftBehind) {
  auto tidy = Shell("stty -g >/dev/null; exit 0");
  const TerminalModes before = tidy->Modes();
  ASSERT_TRUE(tidy->WaitForExit(5s).has_value());
  EXPECT_EQ(tidy->Modes(), before);

  auto careless = Shell("stty raw -echo; exit 0");
  ASSERT_TRUE(careless->WaitForExit(5s).has_value());
  EXPECT_NE(careless->Modes(), careless->StartModes());
  EXPECT_EQ(careless->StartModes(), before);  // every new pty starts alike
}

TEST(PtyHarness, PtyHasTheRequestedSize) {
  struct Case {
    int rows;
    int columns;
    const char* expected;
  };
  for (const Case& c : {Case{25, 80, "25 80"}, Case{40, 100, "40 100"}, Case{20, 60, "20 60"}}) {
    LaunchOptions options;
    options.rows = c.rows;
    options.columns = c.columns;
    auto session = Shell("stty size; sleep 5", options);
    EXPECT_TRUE(session->WaitForRow(1, c.expected, 5s)) << session->Screen().RowText(1);
    EXPECT_EQ(session->Screen().Rows(), c.rows);
    EXPECT_EQ(session->Screen().Columns(), c.columns);
  }
}

TEST(PtyHarness, StartsInTheGivenDirectoryWithTheGivenEnvironment) {
  LaunchOptions options;
  options.workingDirectory = "/tmp";
  options.environment = {{"KELVO_PROBE", "seen"}, {"TERM", "dumb-probe"}};
  auto session = Shell("printf '%s|%s|%s' \"$PWD\" \"$KELVO_PROBE\" \"$TERM\"; sleep 5", options);
  EXPECT_TRUE(session->WaitForRow(1, "/tmp|seen|dumb-probe", 5s)) << session->Screen().RowText(1);
}

TEST(PtyHarness, ControllingTerminalIsThePty) {
  LaunchOptions options;
  options.standardOutputFile = testing::TempDir() + "harness_stdout.txt";
  auto session = Shell("echo to-stdout; echo to-tty >/dev/tty; ps -o tty= -p $$ >/dev/tty; exit 0", options);
  ASSERT_TRUE(session->WaitForExit(5s).has_value());
  std::ifstream in(options.standardOutputFile);
  std::stringstream captured;
  captured << in.rdbuf();
  EXPECT_EQ(captured.str(), "to-stdout\n");
  EXPECT_TRUE(session->Screen().RowContains(1, "to-tty"));
  EXPECT_TRUE(session->Screen().RowContains(2, session->SlavePath().substr(5)))  // "pts/N"
      << session->Screen().RowText(2);
}

TEST(PtyHarness, MeasuresCpuTime) {
  auto busy = Shell("while :; do :; done");
  auto idle = Shell("sleep 30");
  std::this_thread::sleep_for(50ms);
  const auto busyBefore = busy->ChildCpuTime();
  const auto idleBefore = idle->ChildCpuTime();
  ASSERT_TRUE(busyBefore && idleBefore);
  std::this_thread::sleep_for(500ms);
  EXPECT_GE(*busy->ChildCpuTime() - *busyBefore, 250ms);
  EXPECT_LE(*idle->ChildCpuTime() - *idleBefore, 20ms);
  EXPECT_FALSE(ProcessCpuTime(-5).has_value());
}

TEST(PtyHarness, TellsAProcessWaitingForInputFromOneBusyOrAsleep) {
  struct Case {
    const char* script;
    bool awaitsInput;
  };
  for (const Case& c : {Case{"read line", true}, Case{"while :; do :; done", false}, Case{"sleep 30", false}}) {
    auto session = Shell(c.script);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ProcessAwaitsInput(session->ChildPid()), c.awaitsInput) << c.script;
  }
  EXPECT_FALSE(ProcessAwaitsInput(-5));
}

TEST(PtyHarness, DetachedPtyShowsWhatIsWrittenToItsSlave) {
  auto session = PtySession::OpenDetached();
  const int slave = ::open(session->SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const std::string bytes = "abc\x1b]2;mark 1\x07";
  ASSERT_EQ(::write(slave, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_TRUE(session->WaitForOutput("mark 1", 0, 5s));
  EXPECT_FALSE(session->WaitForOutput("mark 1", bytes.size(), 50ms));  // nothing came after it
  EXPECT_FALSE(session->WaitForOutput("mark 2", 0, 50ms));
  EXPECT_EQ(session->Screen().RowText(1).substr(0, 4), "abc ");
  ::close(slave);
}

TEST(PtyHarness, ProgramThatCannotStartIsReported) {
  LaunchOptions options;
  options.argv = {"/nonexistent/program"};
  EXPECT_THROW(PtySession::Launch(options), std::runtime_error);
}

}  // namespace
}  // namespace harness
