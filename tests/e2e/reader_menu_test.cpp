// The reader's menu end to end: kelvo002 in a pseudo-terminal, past the
// connect screen, with the five bars checked as a person would see them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "reader_session.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

using harness::kWait;
constexpr std::uint8_t kNormal = 0x07;     // 7 on 0
constexpr std::uint8_t kHighlight = 0x0F;  // 15 on 0

const std::vector<std::string> kItems = {"A Note From The Editor          - Tavrick",
                                         "Defeating CallBack Verification - Dr. Pexal [QENT]",
                                         "The Art Of Hacking              - Lumox [KYR]",
                                         "Disk Bombs                      - Lumox [KYR]", "Exit To DOS"};

bool BarHighlighted(const ScreenSnapshot& screen, int item) {
  return screen.FirstColumnNotIn(14 + item, 25, 50, kHighlight) == 0;
}

class ReaderMenuEndToEnd : public ::testing::Test {
 protected:
  // Starts kelvo002 and leaves the connect screen with a key.
  std::unique_ptr<PtySession> LaunchAtMenu() {
    auto session = reader_e2e::StartReader(directory);
    reader_e2e::OpenMenu(*session);
    EXPECT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return BarHighlighted(screen, 1); }, kWait));
    return session;
  }

  harness::ScratchFolder directory{"reader-menu"};  // the menu needs no article
};

TEST_F(ReaderMenuEndToEnd, DrawsFiveFiftyColumnBarsWithTheFirstHighlighted) {
  auto session = LaunchAtMenu();
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  const ScreenSnapshot screen = session->Screen();

  for (int item = 1; item <= 5; ++item) {
    const int row = 14 + item;
    std::string bar = kItems[static_cast<std::size_t>(item - 1)];
    bar.resize(50, ' ');
    EXPECT_EQ(screen.Codes(row, 25, 50), bar) << "row " << row;
    EXPECT_EQ(screen.FirstColumnNotIn(row, 25, 50, item == 1 ? kHighlight : kNormal), 0) << "row " << row;
    EXPECT_EQ(screen.At(row, 25).blink, false) << "row " << row;
  }
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(ReaderMenuEndToEnd, DownMovesTheHighlightAndTheWaitUsesNoProcessor) {
  auto session = LaunchAtMenu();
  session->Type(harness::keys::Down);
  ASSERT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return BarHighlighted(screen, 2); }, kWait));
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  const ScreenSnapshot screen = session->Screen();
  for (int item : {1, 3, 4, 5}) EXPECT_EQ(screen.FirstColumnNotIn(14 + item, 25, 50, kNormal), 0) << "item " << item;

  // The open menu blocks on the keyboard.
  const auto before = session->ChildCpuTime();
  std::this_thread::sleep_for(500ms);
  const auto after = session->ChildCpuTime();
  ASSERT_TRUE(before && after);
  EXPECT_LE(*after - *before, 20ms);
}

TEST_F(ReaderMenuEndToEnd, CtrlJIsNotEnter) {
  auto session = LaunchAtMenu();
  // Were Ctrl+J Enter, the menu would end on item 1 and its missing article
  // would end the run with a report.
  session->Type(harness::keys::Ctrl('J') + std::string(harness::keys::Down));
  ASSERT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return BarHighlighted(screen, 2); }, kWait))
      << session->Screen().Dump();
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  const ScreenSnapshot screen = session->Screen();
  EXPECT_EQ(screen.FirstColumnNotIn(15, 25, 50, kNormal), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_FALSE(screen.RowContains(row, "File not found")) << "row " << row;
}

TEST_F(ReaderMenuEndToEnd, TheBreakKeyIsDroppedAndNeverActedOn) {
  auto session = LaunchAtMenu();
  session->Type(std::string(harness::keys::Down) + std::string(harness::keys::Break) +
                std::string(harness::keys::Down));
  ASSERT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return BarHighlighted(screen, 3); }, kWait))
      << session->Screen().Dump();
  EXPECT_FALSE(session->WaitForExit(300ms).has_value()) << "the reader ended";
  EXPECT_EQ(session->Screen().FirstColumnNotIn(16, 25, 50, kNormal), 0);
}

TEST_F(ReaderMenuEndToEnd, TheFirstCharacterOfExitLeavesTheProgram) {
  auto session = LaunchAtMenu();
  session->Type("E");
  EXPECT_TRUE(session->WaitForRow(1, "Thank You For Supporting ZENDRATH!", kWait)) << session->Screen().RowText(1);
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
}

}  // namespace
