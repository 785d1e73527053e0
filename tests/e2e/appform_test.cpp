// appform end to end: the real program in a pseudo-terminal, run in a
// fresh directory, with what the terminal shows and what "Zendrath.app"
// holds checked afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/scratch_folder.h"
#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

using harness::kWait;

std::string Lines(const std::vector<std::string>& answers) {
  std::string file;
  for (const std::string& answer : answers) file += answer + "\r\n";
  return file;
}

class AppformEndToEnd : public ::testing::Test {
 protected:
  std::unique_ptr<PtySession> Launch(std::vector<std::pair<std::string, std::string>> environment = {},
                                     std::string standardOutputFile = {}) {
    harness::LaunchOptions options;
    options.argv = {APPFORM_PATH};
    options.workingDirectory = directory.Path().string();
    options.environment = std::move(environment);
    options.standardOutputFile = std::move(standardOutputFile);
    return PtySession::Launch(options);
  }
  // Starts the program and gets past "Press Enter" (typing `first` there).
  std::unique_ptr<PtySession> LaunchAtForm(const std::string& first = "") {
    auto session = Launch();
    EXPECT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->Screen().RowText(1);
    session->Type(first);
    session->Type(harness::keys::Enter);
    // The form and the cursor at answer 1 come in one flush; the cursor's
    // move is its end.
    EXPECT_TRUE(session->WaitUntil(
        [](const ScreenSnapshot& screen) {
          return screen.RowContains(2, "Alias(s):") && screen.CursorRow() == 2 && screen.CursorColumn() == 18;
        },
        kWait))
        << "the form never appeared:\n"
        << session->Screen().Dump();
    return session;
  }
  static void Answer(PtySession& session, const std::string& keys) {
    session.Type(keys);
    session.Type(harness::keys::Enter);
  }
  static int ExitCode(PtySession& session) {
    const auto status = session.WaitForExit(kWait);
    if (!status) {
      ADD_FAILURE() << "appform did not end; screen:\n" << session.Screen().Dump();
      return -1;
    }
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    return status->code;
  }
  std::string FilePath() const { return directory.File("Zendrath.app"); }

  harness::ScratchFolder directory;
};

TEST_F(AppformEndToEnd, AFullRunWritesTheByteExactFileAndTheClosingText) {
  const std::vector<std::string> typed = {
      "Zed",       "Zed Zendrath", "01/02/03", "416",      "905", "12 Fern Road", "Toronto", "M5V 2T6",
      "ON",        "33.6k",        "",         "yes",      "Fernhill BBS", "555-0100", "X", "",
      "\xC3\xA9",  // é, typed as UTF-8
      "",          "x",            "",         "",         "",    "  done  ",
  };
  auto session = LaunchAtForm();
  const ScreenSnapshot form = session->Screen();
  EXPECT_EQ(form.At(2, 8).code, 'A');
  EXPECT_EQ(form.Attribute(2, 8), 7);
  EXPECT_EQ(form.Attribute(2, 9), 8);
  EXPECT_EQ(form.Attribute(2, 16), 1);
  EXPECT_EQ(form.Attribute(1, 1), 15);
  EXPECT_EQ(form.Codes(4, 10, 18), "D.O.B.: [  /  /  ]");
  EXPECT_EQ(form.CursorRow(), 2);
  EXPECT_EQ(form.CursorColumn(), 18);

  for (const std::string& answer : typed) Answer(*session, answer);
  EXPECT_EQ(ExitCode(*session), 0);

  std::vector<std::string> stored = typed;
  stored[16] = "\x82";  // é in code page 437
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(stored));

  const ScreenSnapshot screen = session->Screen();
  EXPECT_TRUE(screen.RowText(1).starts_with("Rename ZENDRATH.APP to HANDLE.APP and upload it to   "));
  EXPECT_TRUE(screen.RowText(2).starts_with("555-555-0142   NAME: Zendrath   PW: Wildfern   "));
  EXPECT_TRUE(screen.RowContains(3, "v0.01"));
  EXPECT_EQ(screen.At(1, 1).foreground, 4) << "red";
  EXPECT_EQ(screen.RowText(16), std::string(80, ' ')) << "nothing of the form is left";
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST_F(AppformEndToEnd, TheSettingsComeFromTheEnvironment) {
  auto session = Launch({{"APPFORM_DIAL_NUMBER", "416-555-0199"}, {"APPFORM_UPLOAD_PASSWORD", "Tr33Fern"}});
  ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait));
  for (int i = 0; i < 24; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  EXPECT_TRUE(session->Screen().RowText(2).starts_with("416-555-0199   NAME: Zendrath   PW: Tr33Fern   "));
}

TEST_F(AppformEndToEnd, ASettingOfTheWrongFormIsRefusedBeforeTheTerminalIsTouched) {
  struct Case {
    std::string variable;
    std::string value;
  };
  const Case cases[] = {{"APPFORM_DIAL_NUMBER", "5555550142"}, {"APPFORM_UPLOAD_PASSWORD", "short"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    auto session = Launch({{c.variable, c.value}});
    const int code = ExitCode(*session);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 255);
    const std::string output = session->RawOutput();
    EXPECT_NE(output.find(c.variable), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "no terminal control was sent: " << output;
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
  }
}

TEST_F(AppformEndToEnd, EnterOnEveryAnswerGivesFortySixBytes) {
  auto session = LaunchAtForm();
  for (int i = 0; i < 23; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(std::vector<std::string>(23, "")));
}

TEST_F(AppformEndToEnd, AnAnswerOfOneHundredTwentySixCharactersWrapsOverTheNextLabel) {
  std::string typed;
  for (int i = 0; i < 127; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  auto session = LaunchAtForm();
  session->Type(typed);
  ASSERT_TRUE(session->WaitUntil(
      [&](const ScreenSnapshot& screen) { return screen.Codes(3, 1, 63) == typed.substr(63, 63); }, kWait))
      << session->Screen().Dump();
  session->Type(harness::keys::Enter);
  ASSERT_TRUE(session->WaitUntil(
      [](const ScreenSnapshot& screen) { return screen.CursorRow() == 3 && screen.CursorColumn() == 18; }, kWait));

  const ScreenSnapshot screen = session->Screen();
  EXPECT_EQ(screen.Codes(2, 18, 63), typed.substr(0, 63));
  EXPECT_EQ(screen.Codes(3, 1, 63), typed.substr(63, 63));
  EXPECT_EQ(screen.At(3, 63).foreground, 4);
  EXPECT_EQ(screen.Codes(3, 64, 1), "t") << "the 127th key was ignored";
  EXPECT_EQ(screen.Attribute(3, 64), 8);

  for (int i = 0; i < 22; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  std::vector<std::string> expected(23, "");
  expected[0] = typed.substr(0, 126);
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformEndToEnd, RecallKeysOfTheFirstTwoAnswers) {
  auto session = LaunchAtForm("fern");
  Answer(*session, "f" + harness::keys::Ctrl('F'));  // the "Press Enter" entry comes back
  Answer(*session, harness::keys::Ctrl('F'));        // answer 1 again
  for (int i = 0; i < 21; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  std::vector<std::string> expected(23, "");
  expected[0] = "fern";
  expected[1] = "fern";
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformEndToEnd, ASecondRunLeavesOnlyItsOwnAnswers) {
  {
    auto first = LaunchAtForm();
    for (int i = 0; i < 23; ++i) Answer(*first, "the first run's answer " + std::to_string(i));
    ASSERT_EQ(ExitCode(*first), 0);
  }
  auto second = LaunchAtForm();
  Answer(*second, "second");
  for (int i = 0; i < 22; ++i) second->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*second), 0);
  std::vector<std::string> expected(23, "");
  expected[0] = "second";
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformEndToEnd, AReadOnlyFileStopsTheRunRightAfterTheFormWithItsReport) {
  harness::WriteFile(FilePath(), "old");
  ASSERT_EQ(::chmod(FilePath().c_str(), 0444), 0);
  auto session = Launch();
  ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait));
  session->Type(harness::keys::Enter);  // the entry ends on row 2, the cursor on row 3
  EXPECT_EQ(ExitCode(*session), 5);
  const ScreenSnapshot screen = session->Screen();
  EXPECT_TRUE(screen.RowText(3).starts_with("Runtime error 005 at 0000:00A7.")) << screen.RowText(3);
  EXPECT_TRUE(screen.RowContains(2, "Alias(s):")) << "the form stays on view above the report";
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(harness::ReadFile(FilePath()), "old");
}

TEST_F(AppformEndToEnd, FileFailuresEndWithTheirNumberAndReportLine) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> prepare;
    std::vector<std::string> answers;
    int exitCode;
    std::string report;
  };
  const auto linkToFullDisk = [](const std::string& path) { ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0); };
  const Case cases[] = {
      {"directory of that name", [](const std::string& path) { std::filesystem::create_directory(path); }, {}, 5,
       "Runtime error 005 at 0000:00A7.\r\n"},
      {"full disk, the third answer fills the buffer", linkToFullDisk, std::vector<std::string>(3, std::string(60, 'w')),
       101, "Runtime error 101 at 0000:0170.\r\n"},
      {"full disk, found at the close", linkToFullDisk, std::vector<std::string>(23, "ab"), 101,  // 92 bytes
       "Runtime error 101 at 0000:05A3.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::ScratchFolder here;
    c.prepare(here.File("Zendrath.app"));
    const std::string output = here.File("stdout");
    harness::LaunchOptions options;
    options.argv = {APPFORM_PATH};
    options.workingDirectory = here.Path().string();
    options.standardOutputFile = output;
    auto session = PtySession::Launch(options);
    ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait));
    session->Type(harness::keys::Enter);
    for (const std::string& answer : c.answers) Answer(*session, answer);
    EXPECT_EQ(ExitCode(*session), c.exitCode);
    EXPECT_EQ(harness::ReadFile(output), c.report);
  }
}

TEST_F(AppformEndToEnd, ABreakDuringAnswerTenEndsWith255AndKeepsTheWrittenBlocks) {
  struct Case {
    const char* what;
    std::function<void(PtySession&)> breakKey;
  };
  const Case cases[] = {
      {"Ctrl+\\", [](PtySession& session) { session.Type(harness::keys::Break); }},
      {"SIGINT", [](PtySession& session) { session.SendSignal(SIGINT); }},
  };
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back("answer " + std::to_string(i) + " of the form");  // 20 bytes a line
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(FilePath());
    auto session = LaunchAtForm();
    for (const std::string& answer : nine) Answer(*session, answer);
    session->Type("abc");
    ASSERT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return screen.Codes(11, 18, 3) == "abc"; },
                                   kWait))
        << session->Screen().Dump();
    c.breakKey(*session);
    EXPECT_EQ(ExitCode(*session), 255);

    const ScreenSnapshot screen = session->Screen();
    EXPECT_EQ(screen.Codes(11, 18, 5), "abc^C");
    EXPECT_EQ(screen.CursorRow(), 12);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.RowText(12).find("Runtime error"), std::string::npos) << "no failure report";
    // The whole 128-byte block went out while answering; the break writes
    // the rest of the finished answers too.
    const std::string file = harness::ReadFile(FilePath());
    EXPECT_GE(file.size(), 128u);
    EXPECT_EQ(file, Lines(nine));
  }
}

}  // namespace
