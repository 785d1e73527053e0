// Both programs in every form the terminal's description and the settings
// choose, end to end: the connect screen, the menu, the viewer and the form
// as the terminal shows them, held cell by cell to the same screens drawn
// in the sixteen colours (which the fixtures hold); the light bar's very
// colours; what goes out on the Linux console, in the C locale and in code
// page 437; and the terminals and settings refused before the terminal is
// touched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/model/screen_model.h"
#include "console/output/ascii_stand_ins.h"
#include "tests/harness/keys.h"
#include "tests/harness/output_repertoire.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "tests/harness/screen_comparison.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using console::ColourFormKind;
using harness::PtySession;
using harness::ScreenReading;
using harness::ScreenSnapshot;
using harness::kWait;

using Environment = std::vector<std::pair<std::string, std::string>>;

// Row 24 of the viewer for the first article. The run of spaces is part of the text that is waited
// for.
const std::string kTitle = "A Note From The Editor          - Tavrick";

// The shots stand in the order of kScreenNames, and the tests index them by number: 1 is the menu,
// 2 the viewer. Keep Shoot, the names and those indices in step.
struct Screens {
  std::vector<ScreenSnapshot> shots;  // connect screen, menu, viewer, form
  // Raw bytes as the terminal received them: the reader's up to its exit, appform's up to the
  // first question.
  std::string readerOutput;
  std::string appformOutput;
};

const char* const kScreenNames[] = {"connect screen", "menu", "viewer", "form"};

// The program runs inside `folder`, where the reader finds its articles and appform writes its
// file. `reading` tells the emulator how to turn colours and bytes back into codes, so it has to
// fit the form that `environment` leads to.
std::unique_ptr<PtySession> Launch(const std::string& program, const harness::ScratchFolder& folder,
                                   const Environment& environment, ScreenReading reading) {
  harness::LaunchOptions options;
  options.argv = {program};
  options.workingDirectory = folder.Path().string();
  options.environment = environment;
  options.reading = reading;
  return PtySession::Launch(options);
}

// A row that was waited for can arrive before the rest of its screen, so the snapshot is taken
// after 200 ms without output. A timeout is recorded as a failure, but the screen is returned all
// the same.
ScreenSnapshot Settled(PtySession& session) {
  EXPECT_TRUE(session.WaitForQuiet(200ms, kWait));
  return session.Screen();
}

// The four screens as the programs draw them in `environment`.
Screens Shoot(const Environment& environment, ScreenReading reading) {
  // Checks here are EXPECT because ASSERT cannot be used in a function that returns a value. After
  // a failure the remaining steps still run, and the result has its four shots either way.
  Screens screens;
  harness::ScratchFolder issue("terminal-forms");
  // Code page 437 bytes for each kind of glyph the forms treat differently: a full block and three
  // shades, an accented letter (0x82 is é), and a double box corner, line and corner.
  issue.Write("kelvo002.001", "First line\r\n\xDB\xB2\xB1\xB0 blocks, shades, \x82t\x82\r\n\xC9\xCD\xBB\r\n");
  auto reader = Launch(KELVO002_PATH, issue, environment, reading);
  EXPECT_TRUE(reader->WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait)) << reader->Screen().Dump();
  screens.shots.push_back(Settled(*reader));
  reader->Type(" ");
  EXPECT_TRUE(reader->WaitForRow(19, "Exit To DOS", kWait)) << reader->Screen().Dump();
  screens.shots.push_back(Settled(*reader));
  reader->Type(harness::keys::Enter);
  EXPECT_TRUE(reader->WaitForRow(24, kTitle, kWait)) << reader->Screen().Dump();
  screens.shots.push_back(Settled(*reader));
  reader->Type(harness::keys::Esc);
  EXPECT_TRUE(reader->WaitForRow(19, "Exit To DOS", kWait));
  reader->Type("E");
  EXPECT_TRUE(reader->WaitForExit(kWait));
  // Read after the exit, so the sequences that give the terminal back are held to the same rules
  // as the drawing.
  screens.readerOutput = reader->RawOutput();

  harness::ScratchFolder folder("terminal-forms-appform");
  auto appform = Launch(APPFORM_PATH, folder, environment, reading);
  EXPECT_TRUE(appform->WaitForRow(1, "Press Enter", kWait)) << appform->Screen().Dump();
  appform->Type(harness::keys::Enter);
  EXPECT_TRUE(appform->WaitForRow(2, "Alias(s):", kWait)) << appform->Screen().Dump();
  // The form is shot at its first question with nothing typed, and appform is not taken to its
  // end.
  screens.shots.push_back(Settled(*appform));
  screens.appformOutput = appform->RawOutput();
  return screens;
}

// The sixteen-colour screens, read back in the sixteen colours: what every
// other form must look like.
const Screens& SixteenColourScreens() {
  // Shot once, at the first call, and then shared by the tests of this process. If drawing fails,
  // the failure is reported in whichever test called first.
  static const Screens screens = Shoot({{"KELVO_COLOURS", "ansi16"}}, {ColourFormKind::Ansi16, false});
  return screens;
}

// A screen as a model, for the comparison: its codes, attributes and cursor.
console::ScreenModel ModelOf(const ScreenSnapshot& screen) {
  std::array<console::ScreenCell, console::kCellCount> cells{};
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      // Has no value when a cell's colours are not among the sixteen. That is a failure of the
      // reference screen itself, and the cell goes on as attribute 0.
      const auto attribute = screen.Attribute(row, column);
      EXPECT_TRUE(attribute.has_value()) << "the sixteen-colour screen has a colour outside the sixteen";
      // Rows and columns count from 1; CellIndex turns them into the place in the array. A glyph
      // with no code in the code page is entered as a question mark.
      cells[static_cast<std::size_t>(console::CellIndex(row, column))] = {
          screen.At(row, column).code.value_or('?'), attribute.value_or(0)};
    }
  }
  console::ScreenModel model;
  model.LoadScreenImage(cells);
  model.MoveCursor(screen.CursorRow(), screen.CursorColumn());
  model.ShowCursor(screen.CursorVisible());
  return model;
}

struct FormCase {
  const char* name;
  Environment environment;
  ScreenReading reading;
  // Which bytes may go out as glyphs; UTF-8 unless a case says otherwise, as the code page 437 one
  // does.
  harness::GlyphBytes glyphs = harness::GlyphBytes::Utf8;
};

// The test framework finds this by the argument's type and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FormCase& form, std::ostream* out) { *out << form.name; }

class EveryForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(EveryForm, ShowsTheScreensOfTheSixteenColours) {
  const FormCase& c = GetParam();
  const Screens& expected = SixteenColourScreens();
  const Screens screens = Shoot(c.environment, c.reading);
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(screens.shots.size(), expected.shots.size());
  harness::ComparisonOptions options;
  if (c.reading.cp437Bytes) {
    // One byte a cell, the cell's code; control codes as their stand-ins.
    options.glyphOf = [](std::uint8_t code) {
      return code < 32 || code == 127 ? static_cast<char32_t>(console::AsciiStandIn(code)) : console::Cp437ToUnicode(code);
    };
  }
  for (std::size_t i = 0; i < screens.shots.size(); ++i) {
    EXPECT_EQ(harness::ScreenDifference(screens.shots[i], ModelOf(expected.shots[i]), options), "")
        << kScreenNames[i] << "\n" << screens.shots[i].Dump();
  }
  for (const std::string* output : {&screens.readerOutput, &screens.appformOutput}) {
    const auto foreign = harness::FirstForeignBytes(*output, {}, c.glyphs);
    // The optional is dereferenced only when the check fails, which is just when it holds a value:
    // the message is not evaluated otherwise.
    EXPECT_FALSE(foreign) << *foreign;
  }
}

// Each case pairs an environment with the form the program is expected to choose from it: a plain
// xterm is read as 256 colours, an unknown terminal as sixteen. If the program chose another form,
// the colours read back would not match.
INSTANTIATE_TEST_SUITE_P(
    TerminalForms, EveryForm,
    ::testing::Values(FormCase{"TrueColour", {{"COLORTERM", "truecolor"}}, {ColourFormKind::Vga24, false}},
                      FormCase{"Xterm256Colour", {{"TERM", "xterm-256color"}}, {ColourFormKind::Vga256, false}},
                      FormCase{"PlainXterm", {{"TERM", "xterm"}}, {ColourFormKind::Vga256, false}},
                      FormCase{"LinuxConsole", {{"TERM", "linux"}}, {ColourFormKind::Ansi8, false}},
                      FormCase{"Mono", {{"KELVO_COLOURS", "mono"}}, {ColourFormKind::Mono, false}},
                      FormCase{"UnknownTerm", {{"TERM", "kelvo-no-such-terminal"}}, {ColourFormKind::Ansi16, false}},
                      FormCase{"CodePage437",
                               {{"KELVO_CHARSET", "cp437"}},
                               {ColourFormKind::Vga256, true},
                               harness::GlyphBytes::Cp437}),
    [](const ::testing::TestParamInfo<FormCase>& form) { return std::string(form.param.name); });

// The issue's complaint: the bar's letters against the other items' are the
// PC's #FFFFFF against #AAAAAA, whatever the terminal's palette.
TEST(LightBar, IsTheVgaWhiteAgainstTheVgaGrey) {
  struct Case {
    Environment environment;
    ScreenReading reading;
    harness::TerminalColour bar;
    harness::TerminalColour other;
  };
  using Kind = harness::TerminalColour::Kind;
  // Both indices lie above the sixteen colours that palettes usually redefine. 231 is the colour
  // cube's last entry, 16 + 36*5 + 6*5 + 5, pure white. 248 is on the grey ramp at 8 + 10*(248 -
  // 232) = 168, the closest entry to 170.
  const Case cases[] = {
      {{{"COLORTERM", "truecolor"}}, {ColourFormKind::Vga24, false}, {Kind::Rgb, 0, 255, 255, 255},
       {Kind::Rgb, 0, 170, 170, 170}},
      {{{"TERM", "xterm-256color"}}, {ColourFormKind::Vga256, false}, {Kind::Indexed, 231}, {Kind::Indexed, 248}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.front().second);
    // The folder stays empty: the menu is drawn without any article there.
    harness::ScratchFolder folder("light-bar");
    auto session = Launch(KELVO002_PATH, folder, c.environment, c.reading);
    ASSERT_TRUE(session->WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait));
    session->Type(" ");
    ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait));
    const ScreenSnapshot menu = Settled(*session);
    // When the menu opens, the light bar is on row 15 and row 16 holds an ordinary item. Column 30
    // lies within the text of both.
    for (const auto& [row, wanted] : {std::pair{15, c.bar}, std::pair{16, c.other}}) {
      const harness::TerminalColour seen = menu.At(row, 30).foregroundColour;
      EXPECT_EQ(seen.kind, wanted.kind) << "row " << row;
      EXPECT_EQ(seen.index, wanted.index) << "row " << row;
      EXPECT_EQ(std::tuple(seen.red, seen.green, seen.blue), std::tuple(wanted.red, wanted.green, wanted.blue))
          << "row " << row;
    }
  }
}

// Every SGR parameter in `output`.
std::set<int> SgrParameters(const std::string& output) {
  std::set<int> parameters;
  // Looks for each "ESC [" in turn and continues just past it, so sequences of other kinds do not
  // stop the search.
  for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < output.size() && ((output[end] >= '0' && output[end] <= '9') || output[end] == ';')) ++end;
    // Cursor moves and other sequences that do not end in m are left out, and so are private ones,
    // whose question mark stops the scan of digits.
    if (end >= output.size() || output[end] != 'm') continue;
    std::string list = output.substr(at + 2, end - at - 2);
    // With "0;1;37" the turns begin at 0, 2 and 4 and add 0, 1 and 37; the next start, 7, is past
    // the size of 6 and ends the loop. The test is <= so that an empty list still gets one turn.
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t semicolon = std::min(list.find(';', start), list.size());
      // A parameter left out means 0, so "ESC [ m" counts as a reset, and so does the gap in
      // "1;;37". It also keeps std::stoi from being given an empty string, on which it throws.
      parameters.insert(semicolon == start ? 0 : std::stoi(list.substr(start, semicolon - start)));
      start = semicolon + 1;
    }
  }
  return parameters;
}

TEST(LinuxConsole, GetsBoldAndThirtyToThirtySevenOnly) {
  const Screens screens = Shoot({{"TERM", "linux"}}, {ColourFormKind::Ansi8, false});
  // Reset, bold and blink with their two ends, and the eight plain foregrounds and backgrounds.
  // The bright codes from 90 up and the extended 38 and 48 are missing, so their use fails the
  // test.
  const std::set<int> allowed = {0, 1, 5, 22, 25, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
  for (const std::string* output : {&screens.readerOutput, &screens.appformOutput}) {
    const std::set<int> used = SgrParameters(*output);
    for (const int parameter : used) EXPECT_TRUE(allowed.count(parameter) == 1) << "SGR " << parameter;
    // The first check would also pass if bright colours were simply dropped; this one requires
    // that bold was really sent.
    EXPECT_EQ(used.count(1), 1u) << "bright colours as bold";
  }
  EXPECT_TRUE(screens.shots[1].At(15, 30).bold) << "the light bar's white";
  EXPECT_FALSE(screens.shots[1].At(16, 30).bold) << "the other items' grey";
}

// In the C locale: only ASCII goes out, and every cell still stands where it
// stood, in its colours, ASCII as itself, box lines, blocks and shades as
// the characters named for them.
TEST(CLocale, SendsOnlyAsciiAndTheScreensStayReadable) {
  const Screens& expected = SixteenColourScreens();
  const Screens screens = Shoot({{"LC_ALL", "C"}}, {ColourFormKind::Vga256, false});
  for (const std::string* output : {&screens.readerOutput, &screens.appformOutput}) {
    const auto foreign = harness::FirstForeignBytes(*output, {}, harness::GlyphBytes::Ascii);
    EXPECT_FALSE(foreign) << *foreign;
  }
  for (std::size_t i = 0; i < screens.shots.size(); ++i) {
    SCOPED_TRACE(kScreenNames[i]);
    const ScreenSnapshot& screen = screens.shots[i];
    const ScreenSnapshot& sixteen = expected.shots[i];
    // Stops after five cells, so a screen that is wrong throughout does not flood the report.
    int mismatches = 0;
    for (int row = 1; row <= console::kRows && mismatches < 5; ++row) {
      for (int column = 1; column <= console::kColumns && mismatches < 5; ++column) {
        // A cell without a code becomes -1, which falls into none of the ranges below.
        const int code = sixteen.At(row, column).code.value_or(-1);
        const char32_t glyph = screen.At(row, column).glyph;
        // Left empty, it lets any printable ASCII character pass. That is the case for accented
        // letters and control glyphs: an é, code 130, may come out as e.
        std::string allowed;
        // Examples of the ranges: code 65 must be A itself, 201, a double corner, one of - | +,
        // 219 a #, and 177 a colon.
        if (code >= 32 && code < 127) allowed = std::string(1, static_cast<char>(code));
        else if (code >= 179 && code <= 218) allowed = "-|+";
        else if (code >= 219 && code <= 223) allowed = "#";
        else if (code >= 176 && code <= 178) allowed = ":";
        // Checked before the glyph is cast to char below; a larger code point cut down to one byte
        // could otherwise match by chance.
        const bool ascii = glyph >= 32 && glyph < 127;
        const bool fits = ascii && (allowed.empty() || allowed.find(static_cast<char>(glyph)) != std::string::npos);
        const bool coloured = screen.Attribute(row, column) == sixteen.Attribute(row, column);
        if (!fits || !coloured) {
          ++mismatches;
          ADD_FAILURE() << "cell (" << row << ", " << column << "): code " << code << " shows U+" << std::hex
                        << static_cast<unsigned>(glyph) << std::dec << (coloured ? "" : " in other colours");
        }
      }
    }
  }
  // The test article's second row: the block becomes #, the three shades colons, and each é an e.
  EXPECT_TRUE(screens.shots[2].RowText(2).starts_with("#::: blocks, shades, ete ")) << screens.shots[2].RowText(2);
  EXPECT_TRUE(screens.shots[2].RowText(3).starts_with("+-+ ")) << screens.shots[2].RowText(3);
}

// A Latin-1 locale of the test's own (localedef into a scratch folder, found
// through LOCPATH), or nothing where the machine has no locale sources.
std::optional<Environment> Latin1Locale(const harness::ScratchFolder& folder) {
  // The folder bears the locale's own name, because that is how the C library looks it up under
  // LOCPATH. The quotes keep a path with spaces in one piece.
  const std::string command = "localedef -i fr_FR -f ISO-8859-1 '" + folder.File("fr_FR.ISO-8859-1") +
                              "' >/dev/null 2>&1";
  // A missing localedef counts the same as missing sources: the shell's nonzero status leads to
  // the skip.
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return Environment{{"LOCPATH", folder.Path().string()}, {"LC_ALL", "fr_FR.ISO-8859-1"}};
}

// In a Latin-1 terminal: an article's "é" goes out as Latin-1's byte, glyphs
// Latin-1 lacks as their stand-ins, and a typed Latin-1 "é" is stored as the
// code page's 130.
TEST(Latin1Locale, SendsLatin1AndTakesItsTypedCharacters) {
  // Has to outlive both programs, since LOCPATH points into it. That is why it is declared before
  // them.
  harness::ScratchFolder locales("latin1-locale");
  const std::optional<Environment> latin1 = Latin1Locale(locales);
  if (!latin1) GTEST_SKIP() << "no locale sources here (Debian's locales package) to make a Latin-1 locale from";

  harness::ScratchFolder issue("latin1-issue");
  issue.Write("kelvo002.001", "caf\x82 \xDB\xC4\r\n");
  // The emulator is given no special reading for Latin-1, so this test follows the programs by
  // their pauses and checks the raw bytes, not rows of the screen.
  auto reader = Launch(KELVO002_PATH, issue, *latin1, {});
  reader->Type(" ");
  ASSERT_TRUE(reader->WaitForQuiet(200ms, kWait));
  reader->Type(harness::keys::Enter);
  ASSERT_TRUE(reader->WaitForQuiet(200ms, kWait));
  reader->Type(harness::keys::Esc);
  ASSERT_TRUE(reader->WaitForQuiet(200ms, kWait));
  reader->Type("E");
  ASSERT_TRUE(reader->WaitForExit(kWait));
  // The article's 0x82 has become 0xE9, é in Latin-1; the block and the box line, which Latin-1
  // lacks, became # and -.
  EXPECT_NE(reader->RawOutput().find("caf\xE9 #-"), std::string::npos) << "the article's row in Latin-1";
  // 0xC3 is the first byte of é in UTF-8, so it would appear if the locale's character set were
  // not followed.
  EXPECT_EQ(reader->RawOutput().find("\xC3"), std::string::npos) << "no UTF-8 went out";

  harness::ScratchFolder folder("latin1-appform");
  auto appform = Launch(APPFORM_PATH, folder, *latin1, {});
  ASSERT_TRUE(appform->WaitForQuiet(200ms, kWait));
  appform->Type(harness::keys::Enter);
  ASSERT_TRUE(appform->WaitForQuiet(200ms, kWait));
  appform->Type("\xE9t\xE9");
  appform->Type(harness::keys::Enter);
  // Twenty-two empty answers after the typed one make up the form's 23.
  for (int i = 1; i < 23; ++i) appform->Type(harness::keys::Enter);
  const auto status = appform->WaitForExit(kWait);
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 0);
  // Five bytes: the two letters é as 0x82, the t between them, and the CR LF that ends an answer.
  EXPECT_EQ(folder.Read("Zendrath.app").substr(0, 5), "\x82t\x82\r\n");
  EXPECT_NE(appform->RawOutput().find("\xE9t\xE9"), std::string::npos) << "the echo in Latin-1";
}

// What the terminal showed, with the line ends the pty's output processing
// added taken out again.
std::string Shown(const PtySession& session) {
  std::string text = session.RawOutput();
  // Takes out the carriage return and keeps the newline, one pair at a time, so the expected texts
  // can be written with plain newlines.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST(TerminalRefusals, ComeBeforeTheTerminalIsTouched) {
  struct Case {
    const char* program;
    Environment environment;
    int exitCode;
    // Compared with the whole output, so one escape sequence sent before the refusal would make
    // the case fail.
    std::string shown;  // standard error, all the terminal gets
  };
  const std::string dumb =
      ": this terminal (TERM=dumb) cannot place the cursor; run the program in one that can, such as xterm or the "
      "Linux console\n";
  const std::string colours = ": KELVO_COLOURS must be vga24, vga256, ansi16, ansi8 or mono, not \"256\"\n";
  const std::string characters = ": KELVO_CHARSET must be cp437 or utf8, not \"latin1\"\n";
  const std::string mouse = ": KELVO_MOUSE must be on or off, not \"yes\"\n";
  // A terminal that cannot do the job ends with 1, a setting with an unknown value with 2. The
  // appform case with both faults fixes the order: the setting is reported, not the terminal.
  const Case cases[] = {
      {KELVO002_PATH, {{"TERM", "dumb"}}, 1, "kelvo002" + dumb},
      {APPFORM_PATH, {{"TERM", "dumb"}}, 1, "appform" + dumb},
      {KELVO002_PATH, {{"KELVO_COLOURS", "256"}}, 2, "kelvo002" + colours},
      {APPFORM_PATH, {{"KELVO_COLOURS", "256"}}, 2, "appform" + colours},
      {KELVO002_PATH, {{"KELVO_CHARSET", "latin1"}}, 2, "kelvo002" + characters},
      {APPFORM_PATH, {{"KELVO_CHARSET", "latin1"}, {"TERM", "dumb"}}, 2, "appform" + characters},
      {KELVO002_PATH, {{"KELVO_MOUSE", "yes"}}, 2, "kelvo002" + mouse},
      {APPFORM_PATH, {{"KELVO_MOUSE", "yes"}}, 2, "appform" + mouse},
  };
  for (const Case& c : cases) {
    // Names the first variable of the environment, so the one a case is about has to come first in
    // its list.
    SCOPED_TRACE(std::string(c.program) + " " + c.environment.front().first + "=" + c.environment.front().second);
    harness::ScratchFolder folder("refusals");
    auto session = Launch(c.program, folder, c.environment, {});
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status && status->exited);
    EXPECT_EQ(status->code, c.exitCode);
    EXPECT_EQ(Shown(*session), c.shown);
    // Matters for the appform cases: a refused run must not leave an answer file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("Zendrath.app")));
  }
}

}  // namespace
