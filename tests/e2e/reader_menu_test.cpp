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

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

constexpr auto kWait = 10s;
constexpr std::uint8_t kNormal = 0x07;     // 7 on 0
constexpr std::uint8_t kHighlight = 0x0F;  // 15 on 0

const std::vector<std::string> kItems = {"A Note From The Editor          - Tavrick",
                                         "Defeating CallBack Verification - Dr. Pexal [QENT]",
                                         "The Art Of Hacking              - Lumox [KYR]",
                                         "Disk Bombs                      - Lumox [KYR]", "Exit To DOS"};

// An empty working directory: the menu needs no article.
class EmptyDirectory {
 public:
  EmptyDirectory() {
    std::string pattern = ::testing::TempDir() + "reader-menu-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    path_ = pattern;
  }
  ~EmptyDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  EmptyDirectory(const EmptyDirectory&) = delete;
  EmptyDirectory& operator=(const EmptyDirectory&) = delete;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::string Cells(const ScreenSnapshot& screen, int row, int first, int count) {
  std::string text;
  for (int column = first; column < first + count; ++column) {
    const auto code = screen.At(row, column).code;
    text.push_back(code ? static_cast<char>(*code) : '?');
  }
  return text;
}

// The first column of the span whose attribute differs from `attribute`, or 0.
int FirstColumnNotIn(const ScreenSnapshot& screen, int row, int first, int count, std::uint8_t attribute) {
  for (int column = first; column < first + count; ++column) {
    if (screen.Attribute(row, column) != attribute) return column;
  }
  return 0;
}

bool BarHighlighted(const ScreenSnapshot& screen, int item) {
  return FirstColumnNotIn(screen, 14 + item, 25, 50, kHighlight) == 0;
}

class ReaderMenuEndToEnd : public ::testing::Test {
 protected:
  // Starts kelvo002 and leaves the connect screen with a key.
  std::unique_ptr<PtySession> LaunchAtMenu() {
    harness::LaunchOptions options;
    options.argv = {KELVO002_PATH};
    options.workingDirectory = directory.Path();
    auto session = PtySession::Launch(options);
    EXPECT_TRUE(session->WaitUntil(
        [](const ScreenSnapshot& screen) {
          for (int row = 1; row <= 25; ++row) {
            if (screen.RowContains(row, "Get Connected To Kelvo Magazine!")) return true;
          }
          return false;
        },
        kWait))
        << "connect screen";
    session->Type(" ");
    EXPECT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().RowText(19);
    EXPECT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return BarHighlighted(screen, 1); }, kWait));
    return session;
  }

  EmptyDirectory directory;
};

TEST_F(ReaderMenuEndToEnd, DrawsFiveFiftyColumnBarsWithTheFirstHighlighted) {
  auto session = LaunchAtMenu();
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  const ScreenSnapshot screen = session->Screen();

  for (int item = 1; item <= 5; ++item) {
    const int row = 14 + item;
    std::string bar = kItems[static_cast<std::size_t>(item - 1)];
    bar.resize(50, ' ');
    EXPECT_EQ(Cells(screen, row, 25, 50), bar) << "row " << row;
    EXPECT_EQ(FirstColumnNotIn(screen, row, 25, 50, item == 1 ? kHighlight : kNormal), 0) << "row " << row;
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
  for (int item : {1, 3, 4, 5}) EXPECT_EQ(FirstColumnNotIn(screen, 14 + item, 25, 50, kNormal), 0) << "item " << item;

  // The open menu blocks on the keyboard.
  const auto before = session->ChildCpuTime();
  std::this_thread::sleep_for(500ms);
  const auto after = session->ChildCpuTime();
  ASSERT_TRUE(before && after);
  EXPECT_LE(*after - *before, 20ms);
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
