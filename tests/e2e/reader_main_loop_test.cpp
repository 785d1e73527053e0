// The reader from start to exit on a real terminal: kelvo002 on the sample
// issue in a pseudo-terminal, the screen read back through the emulator.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "reader_session.h"
#include "tests/harness/time_limits.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

using harness::kWait;
const std::string kSecondTitle = "Defeating CallBack Verification - Dr. Pexal [QENT]";

class ReaderEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"kelvo002.001", "kelvo002.002", "kelvo002.003", "kelvo002.004"}) {
      fs::copy_file(fs::path(SAMPLE_ISSUE_DIR) / name, folder_.Path() / name);
    }
  }

  // Starts the reader and leaves the connect screen with a key.
  void StartAtTheMenu() {
    session_ = reader_e2e::StartReader(folder_);
    reader_e2e::OpenMenu(*session_);
    ASSERT_TRUE(WaitForMenu(1));
  }

  // The bar of item `item` is drawn in 15 on 0, every other bar in 7 on 0.
  static bool Highlighted(const ScreenSnapshot& screen, int item) {
    for (int bar = 1; bar <= 5; ++bar) {
      for (int column = 25; column <= 74; ++column) {
        if (screen.Attribute(14 + bar, column) != (bar == item ? 0x0F : 0x07)) return false;
      }
    }
    return screen.RowContains(19, "Exit To DOS");
  }

  bool WaitForMenu(int item) {
    const bool shown = session_->WaitUntil([item](const ScreenSnapshot& s) { return Highlighted(s, item); }, kWait);
    EXPECT_TRUE(shown) << "menu with item " << item << " highlighted\n" << session_->Screen().Dump();
    return shown;
  }

  bool WaitForArticleTitled(const std::string& title) {
    const bool shown = session_->WaitForRow(24, title, kWait);
    EXPECT_TRUE(shown) << session_->Screen().Dump();
    return shown;
  }

  harness::ScratchFolder folder_{"reader-loop"};
  std::unique_ptr<PtySession> session_;
};

TEST_F(ReaderEndToEnd, DownEnterOpensTheSecondArticleAndEscReturnsToItsItem) {
  StartAtTheMenu();
  session_->Type(harness::keys::Down);
  ASSERT_TRUE(WaitForMenu(2));
  session_->Type(harness::keys::Enter);
  ASSERT_TRUE(WaitForArticleTitled(kSecondTitle));
  const ScreenSnapshot article = session_->Screen();
  // The title widened to 50 characters, in light magenta from column 19.
  for (int column = 19; column < 19 + 50; ++column) EXPECT_EQ(article.Attribute(24, column), 0x0D) << column;
  EXPECT_EQ(article.RowText(24).substr(18, 50), kSecondTitle);
  EXPECT_TRUE(article.RowContains(1, "Defeating CallBack Verification"));

  session_->Type(harness::keys::Esc);
  ASSERT_TRUE(WaitForMenu(2));
  EXPECT_TRUE(session_->Screen().RowContains(9, "Number: #002"));
}

TEST_F(ReaderEndToEnd, EscInTheMenuOpensTheHighlightedItemAsEnterDoes) {
  StartAtTheMenu();
  session_->Type(harness::keys::Down);
  ASSERT_TRUE(WaitForMenu(2));
  session_->Type(harness::keys::Down);
  ASSERT_TRUE(WaitForMenu(3));
  session_->Type(harness::keys::Esc);
  ASSERT_TRUE(WaitForArticleTitled("The Art Of Hacking              - Lumox [KYR]"));
}

TEST_F(ReaderEndToEnd, TheTenthPassLooksExactlyLikeTheFirst) {
  StartAtTheMenu();
  const std::string first = session_->Screen().Dump();
  for (int pass = 2; pass <= 10; ++pass) {
    session_->Type(harness::keys::Enter);
    ASSERT_TRUE(WaitForArticleTitled("A Note From The Editor"));
    session_->Type(harness::keys::Esc);
    ASSERT_TRUE(WaitForMenu(1));
  }
  ASSERT_TRUE(session_->WaitForQuiet(100ms, kWait));
  EXPECT_EQ(session_->Screen().Dump(), first);
}

TEST_F(ReaderEndToEnd, ExitToDosThanksTheReaderAndRestoresTheTerminal) {
  StartAtTheMenu();
  session_->Type("E");
  const auto status = session_->WaitForExit(kWait);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  const ScreenSnapshot screen = session_->Screen();
  EXPECT_EQ(screen.RowText(1), "Thank You For Supporting ZENDRATH!" + std::string(46, ' '));
  EXPECT_EQ(screen.Attribute(1, 1), 0x07);
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(session_->Modes(), session_->StartModes());
}

TEST_F(ReaderEndToEnd, AMissingSecondArticleEndsWithTheReportAndExitCode0) {
  fs::remove(folder_.Path() / "kelvo002.002");
  StartAtTheMenu();
  session_->Type(harness::keys::Down);
  ASSERT_TRUE(WaitForMenu(2));
  session_->Type(harness::keys::Enter);
  ASSERT_TRUE(session_->WaitForRow(4, "Hit any key to return to system", kWait)) << session_->Screen().Dump();
  const ScreenSnapshot report = session_->Screen();
  EXPECT_EQ(report.RowText(2).substr(0, 14), "File not found");
  EXPECT_EQ(report.RowText(3), std::string(80, ' '));  // the first article row, blank since the frame
  EXPECT_TRUE(report.RowContains(22, "────────"));      // the frame stays under the report
  EXPECT_TRUE(report.RowContains(24, kSecondTitle));

  std::optional<harness::ExitStatus> status;
  for (int attempt = 0; attempt < 10 && !status; ++attempt) {  // keys in the short pause are dropped
    session_->Type("x");
    status = session_->WaitForExit(500ms);
  }
  ASSERT_TRUE(status.has_value()) << "no key ended the report";
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(session_->Screen().CursorRow(), 5);
  EXPECT_TRUE(session_->Screen().CursorVisible());
  EXPECT_EQ(session_->Modes(), session_->StartModes());
}

}  // namespace
