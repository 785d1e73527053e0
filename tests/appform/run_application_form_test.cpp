// The whole run in-process: keys from a script, the screen read back from
// what the console presented, the answers read back from the file.
#include "appform/run_application_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appform/form_screen_image.h"
#include "console/key_codes.h"
#include "console/program_end.h"
#include "console/testing/scripted_terminal.h"
#include "console/testing/screen_dump.h"
#include "tests/harness/scratch_folder.h"

namespace appform {
namespace {

using console::testing::RowBytes;
using console::testing::ScriptedTerminal;
using console::testing::ScriptExhausted;

using console::key::kBackspace;
using console::key::kEnter;
// Kept as strings so that they can be joined with ordinary text into one scripted entry.
const std::string kCtrlD = console::key::Character(console::code::kCtrlD);
const std::string kCtrlF = console::key::Character(console::code::kCtrlF);

// Builds the expected file content: each answer followed by CR LF, the last one included, so an
// empty answer still takes two bytes.
std::string Lines(const std::vector<std::string>& answers) {
  std::string file;
  for (const std::string& answer : answers) file += answer + "\r\n";
  return file;
}

// A screen row is 80 cells wide, so short text is followed by blanks. Only the right end is cut;
// leading blanks stay and would show up in a comparison.
std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// The cells row/column.. hold `text`, each in red on black.
void ExpectEchoed(const console::ScreenModel& screen, int row, int column, const std::string& text) {
  // The column simply counts on and does not move to the next row. Text that passes column 80 has
  // to be checked with one call per row.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& cell = screen.Cell(row, column + static_cast<int>(i));
    EXPECT_EQ(cell.character, static_cast<std::uint8_t>(text[i])) << "(" << row << ", " << column + int(i) << ")";
    EXPECT_EQ(cell.attribute, 4) << "(" << row << ", " << column + int(i) << ")";
  }
}

// Holds the scripted keyboard and screen, the folder for the answer file and the settings for one
// test. Keys have to be queued before Run, because the script cannot wait for more: when it runs
// out, ScriptExhausted is thrown. Some tests use that to stop a run at a chosen answer and look at
// the screen there.
class AppformRun : public ::testing::Test {
 protected:
  RunOutcome Run() {
    // The console lives only inside this call, while the terminal belongs to the fixture. The
    // console is therefore gone when Run returns or throws, and the screen, the unread keys and
    // the closed state can still be read from the terminal.
    console::Console console(terminal, appform::kConsoleSettings);
    return RunApplicationForm(console, settings, FilePath());
  }
  std::string FilePath() const { return directory.File("Zendrath.app"); }
  void TypeLine(const std::string& keys) {
    terminal.TypeCharacters(keys);
    terminal.Type(kEnter);
  }
  void TypeEmptyAnswers(int count) {
    for (int i = 0; i < count; ++i) terminal.Type(kEnter);
  }
  // The screen as last presented with the cursor at (row, column).
  const console::ScreenModel* LastPresentedWithCursorAt(int row, int column) const {
    const auto& presented = terminal.Presented();
    // Searches from the newest screen backwards, since the cursor may have stood at the same place
    // earlier for another reason. The pointer leads into the terminal's own list, and null means
    // that no such screen was recorded.
    for (auto model = presented.rbegin(); model != presented.rend(); ++model) {
      if (model->CursorRow() == row && model->CursorColumn() == column) return &*model;
    }
    return nullptr;
  }

  ScriptedTerminal terminal;
  harness::ScratchFolder directory;
  AppformSettings settings;
};

TEST_F(AppformRun, TwentyThreeAnswersGoToTheFileAsTypedAndTheClosingTextFollows) {
  // Keys typed for each answer, and what the file must then hold for it.
  struct Answer {
    // Keys and stored text are kept apart because editing keys change the result: \"Torx\",
    // Backspace, \"onto\" is stored as \"Toronto\", and Ctrl+C with Tab leaves an empty answer.
    std::string keys;
    std::string stored;
  };
  const std::vector<Answer> answers = {
      {"Zed", "Zed"},
      {"  Zed Zendrath  ", "  Zed Zendrath  "},  // blanks kept as typed
      {"01/02/03", "01/02/03"},
      {"416", "416"},
      {"905", "905"},
      {"12 Fern Road", "12 Fern Road"},
      {"Torx" + std::string(kBackspace) + "onto", "Toronto"},
      {"M5V 2T6", "M5V 2T6"},
      {"ON", "ON"},
      {"33.6k", "33.6k"},
      {"", ""},
      {"yes", "yes"},
      {"Fernhill", "Fernhill"},
      {"555-0100", "555-0100"},
      {"X", "X"},
      {"\x03\t", ""},  // Ctrl+C and Tab are ignored
      {"x", "x"},
      {"", ""},
      {"\x82", "\x82"},  // code page 437 130, typed as é
      {"\xFF", "\xFF"},
      {"", ""},
      {"", ""},
      {"Done.", "Done."},
  };
  // Guards the table itself. With a row missing, the script would run out before the last answer
  // and the failure would point at the run instead.
  ASSERT_EQ(answers.size(), 23u);
  // Goes to the \"Press Enter\" entry, which is read before the first answer and must not turn up
  // in the file.
  TypeLine("ignored");
  for (const Answer& answer : answers) TypeLine(answer.keys);

  const RunOutcome outcome = Run();

  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.failureReport, "");
  std::vector<std::string> stored;
  for (const Answer& answer : answers) stored.push_back(answer.stored);
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(stored));

  const console::ScreenModel& screen = terminal.Shown();
  EXPECT_EQ(Trimmed(RowBytes(screen, 1)), "Rename ZENDRATH.APP to HANDLE.APP and upload it to");
  // 45 characters cover the 44 of the text and one blank after it, so a longer password would be
  // noticed.
  EXPECT_EQ(RowBytes(screen, 2).substr(0, 45), "555-555-0142   NAME: Zendrath   PW: Wildfern ");
  EXPECT_EQ(Trimmed(RowBytes(screen, 3)).size(), 44u);
  EXPECT_NE(RowBytes(screen, 3).find("v0.01"), std::string::npos) << RowBytes(screen, 3);
  EXPECT_EQ(Trimmed(RowBytes(screen, 4)).size(), 23u);
  for (int row = 5; row <= 25; ++row) EXPECT_EQ(Trimmed(RowBytes(screen, row)), "") << "row " << row;
  // Blank cells are included. The form uses other attributes over much of the screen, so any cell
  // left over from it would show here even where its character is a blank.
  for (int index = 0; index < console::kCellCount; ++index) {
    ASSERT_EQ(screen.Cells()[static_cast<std::size_t>(index)].attribute, 4) << "cell index " << index;
  }
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_TRUE(terminal.Closed());
}

TEST_F(AppformRun, TheSettingsAppearInTheClosingText) {
  settings.DialNumber = "416-555-0199";
  settings.UploadPassword = "Tr33Fern";
  // One Enter for the opening prompt and 23 for the answers.
  TypeEmptyAnswers(24);
  ASSERT_EQ(Run().exitCode, 0);
  EXPECT_EQ(Trimmed(RowBytes(terminal.Shown(), 2)), "416-555-0199   NAME: Zendrath   PW: Tr33Fern");
}

TEST_F(AppformRun, EnterOnEveryAnswerGivesTwentyThreeEmptyLines) {
  TypeEmptyAnswers(24);
  ASSERT_EQ(Run().exitCode, 0);
  const std::string file = harness::ReadFile(FilePath());
  // 23 line ends of two bytes each.
  EXPECT_EQ(file.size(), 46u);
  EXPECT_EQ(file, Lines(std::vector<std::string>(23, "")));
}

TEST_F(AppformRun, PressEnterFirstThenTheFormWithTheFileAlreadyEmptied) {
  harness::WriteFile(FilePath(), "an earlier run's answers\r\n");
  terminal.RecordPresents(true);
  TypeLine("abc");  // then the script runs out at the first answer

  // The exception is the expected end: it freezes the run while it waits for the first answer,
  // after the form has been drawn.
  EXPECT_THROW(Run(), ScriptExhausted);

  ASSERT_FALSE(terminal.Presented().empty());
  // The first screen presented is the prompt. Its text ends its line, so the entry is typed on row
  // 2.
  const console::ScreenModel& waitingForEnter = terminal.Presented().front();
  ExpectEchoed(waitingForEnter, 1, 1, "Press Enter");
  EXPECT_EQ(waitingForEnter.CursorRow(), 2);
  EXPECT_EQ(waitingForEnter.CursorColumn(), 1);

  const console::ScreenModel& atFirstAnswer = terminal.Shown();
  const auto form = FormScreenCells();
  for (int index = 0; index < console::kCellCount; ++index) {
    ASSERT_EQ(atFirstAnswer.Cells()[static_cast<std::size_t>(index)], form[static_cast<std::size_t>(index)])
        << "cell index " << index << ": the whole screen is the form, nothing of the entry remains";
  }
  EXPECT_EQ(atFirstAnswer.CursorRow(), 2);
  EXPECT_EQ(atFirstAnswer.CursorColumn(), 18);
  EXPECT_TRUE(std::filesystem::exists(FilePath()));
  // The old answers are already gone before a single new one is finished, because the file is
  // created ahead of the first question.
  EXPECT_EQ(std::filesystem::file_size(FilePath()), 0u);
}

TEST_F(AppformRun, EachAnswerIsEchoedInRedAtItsPlace) {
  TypeLine("");
  TypeLine("Zed");
  TypeLine("Zed Zendrath");
  TypeLine("01/02/03");
  // Answers 1 to 3 are typed above and these eleven cover 4 to 14, so the \"X\" is answer 15, the
  // first check box.
  TypeEmptyAnswers(11);
  TypeLine("X");  // the first check box

  EXPECT_THROW(Run(), ScriptExhausted);

  const console::ScreenModel& screen = terminal.Shown();
  ExpectEchoed(screen, 2, 18, "Zed");
  ExpectEchoed(screen, 3, 18, "Zed Zendrath");
  // Column 18 holds the opening bracket of the date template, so typing starts at 19. Eight
  // characters fill columns 19 to 26 and leave the closing bracket at 27.
  ExpectEchoed(screen, 4, 19, "01/02/03");
  EXPECT_EQ(screen.Cell(4, 27).character, ']') << "the date fills the template up to its bracket";
  // The \"X\" goes between the brackets at columns 50 and 52.
  ExpectEchoed(screen, 2, 51, "X");
  EXPECT_EQ(screen.Cell(2, 50).attribute, 1) << "the box itself keeps its colour";
  EXPECT_EQ(screen.CursorRow(), 3) << "waiting at the second check box";
  EXPECT_EQ(screen.CursorColumn(), 51);
}

TEST_F(AppformRun, AnAnswerOfOneHundredTwentySixCharactersWrapsAndTheNextKeyIsIgnored) {
  std::string typed;
  // The cycling alphabet makes neighbouring characters differ, so a lost or doubled key near the
  // wrap would show up as a shift.
  for (int i = 0; i < 127; ++i) typed.push_back(static_cast<char>('A' + i % 26));
  terminal.RecordPresents(true);
  TypeLine("");
  TypeLine(typed);
  TypeEmptyAnswers(22);

  ASSERT_EQ(Run().exitCode, 0);

  // The latest match is needed: the echo of the long answer itself passes this spot, since 63
  // characters fill row 2 from column 18 and 17 more bring the cursor to column 18 of row 3.
  const console::ScreenModel* atSecondAnswer = LastPresentedWithCursorAt(3, 18);  // waiting for answer 2
  ASSERT_NE(atSecondAnswer, nullptr);
  ExpectEchoed(*atSecondAnswer, 2, 18, typed.substr(0, 63));   // to column 80
  ExpectEchoed(*atSecondAnswer, 3, 1, typed.substr(63, 63));   // over "Full Name:"
  // The 126 accepted characters end at row 3, column 63. Column 64 therefore still shows the last
  // letter of \"Ansi Artist\" from the form.
  EXPECT_EQ(atSecondAnswer->Cell(3, 64).character, 't') << "the 127th key echoed nothing";
  EXPECT_EQ(atSecondAnswer->Cell(3, 64).attribute, 8);

  std::vector<std::string> expected(23, "");
  expected[0] = typed.substr(0, 126);
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

// Recall goes by position in the previous entry: a typed character replaces the one at its place,
// Ctrl+D copies one more and Ctrl+F copies the rest. After \"secret\", typing \"se\" and Ctrl+F
// adds \"cret\". The lines depend on each other, so changing one changes what the next can recall.
TEST_F(AppformRun, RecallKeysCopyThePreviousEntryBeyondWhatIsTyped) {
  TypeLine("secret");                              // thrown away, but recalled by answer 1
  TypeLine(std::string("se") + kCtrlF);            // -> secret
  TypeLine(kCtrlD + kCtrlD);          // -> se
  TypeLine(std::string("x") + kCtrlF);             // -> xe: recall stops at the line end of "se"
  TypeLine(kCtrlF + "!");             // -> xe!
  TypeLine("abcdefg" + std::string(console::key::kEsc) + kCtrlF);  // Esc erases, Ctrl+F brings back -> abcdefg
  TypeEmptyAnswers(18);

  ASSERT_EQ(Run().exitCode, 0);

  std::vector<std::string> expected = {"secret", "se", "xe", "xe!", "abcdefg"};
  // The five answers above follow one thrown-away entry, so 18 more empty entries complete the 23.
  expected.resize(23, "");
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformRun, ASecondRunLeavesOnlyItsOwnAnswers) {
  TypeLine("");
  // These lines come to 497 bytes, while the second run writes only 51, so anything left of the
  // first run would stand out as extra content.
  for (int i = 0; i < 23; ++i) TypeLine("first run, answer " + std::to_string(i + 1));
  ASSERT_EQ(Run().exitCode, 0);

  // The first terminal has used up its script, so the second run gets its own. Folder and path
  // stay the same, which is the point of the test.
  ScriptedTerminal second;
  second.Type(kEnter);
  second.TypeCharacters("again");
  second.Type(kEnter);
  for (int i = 0; i < 22; ++i) second.Type(kEnter);
  {
    console::Console console(second, appform::kConsoleSettings);
    ASSERT_EQ(RunApplicationForm(console, settings, FilePath()).exitCode, 0);
  }
  std::vector<std::string> expected(23, "");
  expected[0] = "again";
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

// Each case prepares what stands at the path, runs the form with a complete set of answers and
// checks the exit code, the report line and how many answers were read. The location in the report
// tells which check failed: creating the file, writing one particular answer or closing.
TEST_F(AppformRun, FailuresStopTheRunAtTheirCheckWithTheirReportLine) {
  const bool haveDevFull = std::filesystem::exists("/dev/full");
  struct Case {
    const char* what;
    void (*prepare)(const std::string& path);
    std::vector<std::string> answers;  // all 23 typed; the run stops early
    int exitCode;
    std::string report;
    // How many answers the run reads before it stops. Zero means that the file could not be
    // created, so no question was asked.
    int answersAsked;
  };
  const auto readOnly = [](const std::string& path) {
    harness::WriteFile(path, "old");
    ::chmod(path.c_str(), 0444);
  };
  const auto directoryOfThatName = [](const std::string& path) { std::filesystem::create_directory(path); };
  const auto linkToFullDisk = [](const std::string& path) { ::symlink("/dev/full", path.c_str()); };
  // A stored line takes 62 bytes. Two make 124 and fit in the buffer; the third passes 128, sends
  // a block and fails.
  std::vector<std::string> sixtyEach(23, std::string(60, 'w'));
  std::vector<std::string> longFirst(23, "");
  // 126 characters and the line end make exactly 128 bytes, so the very first answer fills the
  // block. With empty answers the total is 46 bytes and the failure waits for the close.
  longFirst[0] = std::string(126, 'L');
  const Case cases[] = {
      {"read-only file", readOnly, std::vector<std::string>(23, "a"), 5, "Runtime error 005 at 0000:00A7.\r\n", 0},
      {"directory", directoryOfThatName, std::vector<std::string>(23, "a"), 5, "Runtime error 005 at 0000:00A7.\r\n",
       0},
      {"full disk, all empty", linkToFullDisk, std::vector<std::string>(23, ""), 101,
       "Runtime error 101 at 0000:05A3.\r\n", 23},
      {"full disk, third answer fills the buffer", linkToFullDisk, sixtyEach, 101,
       "Runtime error 101 at 0000:0170.\r\n", 3},
      {"full disk, first answer fills the buffer", linkToFullDisk, longFirst, 101,
       "Runtime error 101 at 0000:0114.\r\n", 1},
  };
  for (const Case& c : cases) {
    if (!haveDevFull && c.exitCode == 101) continue;
    SCOPED_TRACE(c.what);
    // A fresh folder per case, so that a read-only file or a link from one case does not stand in
    // the way of the next.
    harness::ScratchFolder here;
    const std::string path = here.File("Zendrath.app");
    c.prepare(path);
    ScriptedTerminal keys;
    keys.Type(kEnter);
    std::size_t answerKeys = 0;
    for (const std::string& answer : c.answers) {
      keys.TypeCharacters(answer);
      keys.Type(kEnter);
      // Counts the Enter after each answer but not the one for the opening prompt, which is used
      // up in every case here.
      answerKeys += answer.size() + 1;
    }
    RunOutcome outcome;
    {
      console::Console console(keys, appform::kConsoleSettings);
      outcome = RunApplicationForm(console, settings, path);
    }
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.failureReport, c.report);
    std::size_t keysForAsked = 0;
    for (int i = 0; i < c.answersAsked; ++i) keysForAsked += c.answers[static_cast<std::size_t>(i)].size() + 1;
    // With 60-character answers 23 * 61 = 1403 keys are queued and three answers use 183, so 1220
    // must be left.
    EXPECT_EQ(keys.KeysLeft(), answerKeys - keysForAsked) << "no answer is asked after the failing check";
    EXPECT_EQ(Trimmed(RowBytes(keys.Shown(), 1)), "") << "the closing text never comes";
    EXPECT_EQ(RowBytes(keys.Shown(), 2).substr(7, 9), "Alias(s):") << "the form stays on view";
    // The plus turns the lambda into a plain function pointer, the type stored in the table, so
    // that the two can be compared.
    if (c.prepare == +readOnly) {
      EXPECT_EQ(harness::ReadFile(path), "old") << "the read-only file is not emptied";
    }
  }
}

TEST_F(AppformRun, BreakDuringAnswerTenEndsWith255AndKeepsTheFinishedAnswers) {
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back("answer number " + std::to_string(i) + " .....");  // 22 bytes a line
  TypeLine("");
  for (const std::string& answer : nine) TypeLine(answer);
  terminal.TypeCharacters("abc");
  terminal.TypeBreak();
  // These keys wait behind the break. They must neither reach the file nor remain in the queue.
  TypeLine("typed after the break");
  TypeEmptyAnswers(13);

  // Catching by hand instead of using EXPECT_THROW gives access to the exit code. The FAIL covers
  // a run that returns normally.
  try {
    Run();
    FAIL() << "the run did not end by the break";
  } catch (const console::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 255);
  }

  // 9 lines of 22 bytes: one whole block went out while answering, and the
  // 70 bytes still buffered are written when the break ends the run.
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(nine));
  const console::ScreenModel& screen = terminal.Shown();
  // The tenth answer is typed at row 11, and the break is echoed right behind its three characters
  // before the cursor moves to the next line.
  ExpectEchoed(screen, 11, 18, "abc^C");
  EXPECT_EQ(screen.CursorRow(), 12);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(terminal.KeysLeft(), 0u) << "keys typed ahead are discarded";
  EXPECT_TRUE(terminal.Closed());
}

// The break comes while the prompt is still waiting, before the file is created, so its old
// content has to survive.
TEST_F(AppformRun, BreakAtPressEnterLeavesAnEarlierFileAlone) {
  harness::WriteFile(FilePath(), "kept\r\n");
  terminal.TypeCharacters("ab");
  terminal.TypeBreak();

  try {
    Run();
    FAIL() << "the run did not end by the break";
  } catch (const console::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 255);
  }
  EXPECT_EQ(harness::ReadFile(FilePath()), "kept\r\n");
  ExpectEchoed(terminal.Shown(), 2, 1, "ab^C");
}

}  // namespace
}  // namespace appform
