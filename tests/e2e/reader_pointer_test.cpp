// The mouse end to end: kelvo002 in a pseudo-terminal whose emulator reports
// presses and the wheel under the modes the reader turned on, as a person's
// terminal would; and the programs that must leave the mouse alone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "reader_session.h"
#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;
using harness::kWait;

const std::string kThirdTitle = "The Art Of Hacking              - Lumox [KYR]";

// Article `number`: 60 lines, each wider than the screen.
std::string Article(int number) {
  std::string text;
  for (int line = 1; line <= 60; ++line) {
    text += "article " + std::to_string(number) + ", line " + std::to_string(line) + " " + std::string(90, '.') +
            "\r\n";
  }
  return text;
}

// Every mode that makes a terminal report the mouse, set or reset.
bool AnyMouseMode(const std::string& output) {
  for (const char* mode : {"\x1b[?9", "\x1b[?1000", "\x1b[?1002", "\x1b[?1003", "\x1b[?1005", "\x1b[?1006",
                           "\x1b[?1015"}) {
    if (output.find(mode) != std::string::npos) return true;
  }
  return false;
}

class ReaderPointerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int number : {1, 3, 4}) directory.Write("kelvo002.00" + std::to_string(number), Article(number));
  }

  std::unique_ptr<PtySession> AtMenu() {
    auto session = reader_e2e::StartReader(directory);
    reader_e2e::OpenMenu(*session);
    return session;
  }

  // The row 1 of the article shown, once it begins with `text`.
  static bool RowOneBegins(PtySession& session, const std::string& text) {
    return session.WaitUntil([&](const ScreenSnapshot& screen) { return screen.RowText(1).starts_with(text); },
                             kWait);
  }

  harness::ScratchFolder directory{"reader-pointer"};  // no kelvo002.002
};

TEST_F(ReaderPointerEndToEnd, AClickLeavesTheConnectScreenAndAClickOnItem3OpensArticle3) {
  auto session = reader_e2e::StartReader(directory);
  EXPECT_TRUE(session->MouseReporting());
  session->Click(20, 75);  // anywhere
  ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();

  session->Click(17, 74);  // the bar's last column
  ASSERT_TRUE(session->WaitForRow(24, kThirdTitle, kWait)) << session->Screen().Dump();
  EXPECT_TRUE(RowOneBegins(*session, "article 3, line 1 ")) << session->Screen().Dump();
}

TEST_F(ReaderPointerEndToEnd, TheWheelScrollsThreeLinesAStepAndSidewaysOneColumn) {
  auto session = AtMenu();
  session->Type(harness::keys::Enter);
  ASSERT_TRUE(RowOneBegins(*session, "article 1, line 1 ")) << session->Screen().Dump();

  session->Wheel(1, 10, 40);
  EXPECT_TRUE(RowOneBegins(*session, "article 1, line 4 ")) << session->Screen().Dump();
  session->Wheel(2, 10, 40);
  EXPECT_TRUE(RowOneBegins(*session, "article 1, line 10 ")) << session->Screen().Dump();
  session->Wheel(-4, 10, 40);  // the fourth step finds the top
  EXPECT_TRUE(RowOneBegins(*session, "article 1, line 1 ")) << session->Screen().Dump();

  // Sideways steps as a terminal with a sideways wheel reports them
  // (buttons 6 and 7); the emulator here has none.
  session->Type("\x1b[<67;40;10M\x1b[<67;40;10M");
  EXPECT_TRUE(RowOneBegins(*session, "ticle 1, line 1 ")) << session->Screen().Dump();
  session->Type("\x1b[<66;40;10M");
  EXPECT_TRUE(RowOneBegins(*session, "rticle 1, line 1 ")) << session->Screen().Dump();

  session->Click(5, 5);  // a press in the viewer does nothing
  session->Type(harness::keys::Down);
  EXPECT_TRUE(RowOneBegins(*session, "rticle 1, line 2 ")) << session->Screen().Dump();
}

// A report in two writes with a pause between (as a slow link may deliver
// it), and a report in the X10 form: each one click, no key from either.
TEST_F(ReaderPointerEndToEnd, ASplitReportAndAnX10ReportAreClicksAndNeverKeys) {
  auto session = AtMenu();
  session->Type("\x1b[<0;30;1");
  std::this_thread::sleep_for(150ms);
  session->Type("7M");
  ASSERT_TRUE(session->WaitForRow(24, kThirdTitle, kWait)) << session->Screen().Dump();
  session->Type(harness::keys::Esc);
  ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();

  session->Type(harness::keys::Home);
  session->Type(std::string("\x1b[M") + char(32 + 0) + char(32 + 30) + char(32 + 18));  // item 4
  ASSERT_TRUE(session->WaitForRow(24, "Disk Bombs", kWait)) << session->Screen().Dump();
  EXPECT_TRUE(RowOneBegins(*session, "article 4, line 1 ")) << session->Screen().Dump();
}

// Reports with a bit above 128 set name no button the protocol knows.
TEST_F(ReaderPointerEndToEnd, AReportWithBitsTheProtocolDoesNotDefineIsNoPress) {
  auto session = reader_e2e::StartReader(directory);
  session->Type("\x1b[<256;75;20M");
  ASSERT_TRUE(session->WaitForQuiet(300ms, kWait));
  EXPECT_TRUE(session->Screen().RowContains(13, "Get Connected To Kelvo Magazine!")) << session->Screen().Dump();
  reader_e2e::OpenMenu(*session);
  session->Type("\x1b[<65536;30;17M");  // on item 3's bar
  session->Type("A");
  ASSERT_TRUE(session->WaitForRow(24, "A Note From The Editor", kWait)) << session->Screen().Dump();
  EXPECT_TRUE(RowOneBegins(*session, "article 1, line 1 ")) << session->Screen().Dump();
}

// A link may break a sequence right after its ESC [, longer than a lone Esc
// waits: the rest still makes it one report, or one key.
TEST_F(ReaderPointerEndToEnd, ASequenceSplitRightAfterItsEscBracketIsStillOneSequence) {
  auto session = AtMenu();
  session->Type("\x1b[");
  std::this_thread::sleep_for(60ms);
  session->Type("<0;30;17M");  // item 3
  ASSERT_TRUE(session->WaitForRow(24, kThirdTitle, kWait)) << session->Screen().Dump();
  EXPECT_TRUE(RowOneBegins(*session, "article 3, line 1 ")) << session->Screen().Dump();
  session->Type(harness::keys::Esc);
  ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();

  // The menu reopens on item 3; Down, split so, takes the bar to item 4.
  session->Type("\x1b[");
  std::this_thread::sleep_for(150ms);
  session->Type("B");
  session->Type(harness::keys::Enter);
  ASSERT_TRUE(session->WaitForRow(24, "Disk Bombs", kWait)) << session->Screen().Dump();
  EXPECT_TRUE(RowOneBegins(*session, "article 4, line 1 ")) << session->Screen().Dump();
}

TEST_F(ReaderPointerEndToEnd, AClickIsTheFailureReportsKeyAndTheMouseIsOffAfter) {
  auto session = AtMenu();
  session->Click(16, 30);  // item 2: its article is missing
  ASSERT_TRUE(session->WaitForRow(4, "Hit any key to return to system", kWait)) << session->Screen().Dump();
  EXPECT_TRUE(session->Screen().RowContains(2, "File not found"));
  EXPECT_TRUE(session->MouseReporting()) << "the report waits for a press too";
  ASSERT_TRUE(session->WaitForQuiet(500ms, kWait));  // input before the report's pause is dropped
  session->Click(12, 40);
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0);
  EXPECT_FALSE(session->MouseReporting());
}

TEST_F(ReaderPointerEndToEnd, AfterExitToDosTheMouseIsOffAgain) {
  auto session = AtMenu();
  ASSERT_TRUE(session->MouseReporting());
  session->Click(19, 30);  // Exit To DOS
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0);
  EXPECT_TRUE(session->Screen().RowContains(1, "Thank You For Supporting ZENDRATH!"));
  EXPECT_FALSE(session->MouseReporting()) << "a click in the shell would print a report";
  const std::string output = session->RawOutput();
  EXPECT_GT(output.rfind("\x1b[?1000l"), output.rfind("\x1b[?1000h"));
  EXPECT_GT(output.rfind("\x1b[?1006l"), output.rfind("\x1b[?1006h"));
}

TEST_F(ReaderPointerEndToEnd, WithKelvoMouseOffNoMouseModeIsSentAndTheKeysStillWork) {
  harness::LaunchOptions options;
  options.argv = {KELVO002_PATH};
  options.workingDirectory = directory.Path().string();
  options.environment = {{"KELVO_MOUSE", "off"}};
  auto session = PtySession::Launch(options);
  ASSERT_TRUE(session->WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait)) << session->Screen().Dump();
  session->Click(20, 75);  // the terminal's own: nothing reaches the reader
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  EXPECT_TRUE(session->Screen().RowContains(13, "Get Connected To Kelvo Magazine!"));
  reader_e2e::OpenMenu(*session);
  session->Type("T");
  ASSERT_TRUE(session->WaitForRow(24, kThirdTitle, kWait)) << session->Screen().Dump();
  session->Type(harness::keys::Esc);
  ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait));
  session->Type("E");
  ASSERT_TRUE(session->WaitForExit(kWait));
  EXPECT_FALSE(AnyMouseMode(session->RawOutput()));
  EXPECT_FALSE(session->MouseReporting());
}

// appform keeps the terminal's own selection: it turns no mouse mode on.
TEST(AppformPointerEndToEnd, TurnsNoMouseModeOn) {
  harness::ScratchFolder directory{"appform-pointer"};
  harness::LaunchOptions options;
  options.argv = {APPFORM_PATH};
  options.workingDirectory = directory.Path().string();
  auto session = PtySession::Launch(options);
  ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->Screen().Dump();
  session->Type(harness::keys::Enter);
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  session->Type("Name\r");
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  EXPECT_FALSE(AnyMouseMode(session->RawOutput()));
  EXPECT_FALSE(session->MouseReporting());
}

}  // namespace
