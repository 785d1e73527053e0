// The reader's fixed screens and its failure report as the real terminal
// shows them: kelvo002 in a pseudo-terminal, read back through the emulator.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "console/testing/screen_dump.h"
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
const std::string kAddress = "[0-9A-F]{4}:[0-9A-F]{4}";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The same golden screen the in-process test compares with.
std::string Fixture(const char* name) {
  return ReadFile(std::filesystem::path(__FILE__).parent_path() / ".." / "reader" / "fixtures" / name);
}

class ReaderScreensEndToEnd : public ::testing::Test {
 protected:
  // Starts kelvo002 in a folder without articles and waits for the connect screen.
  std::unique_ptr<PtySession> Launch(const std::string& standardOutputFile = "") {
    auto session = reader_e2e::StartReader(folder, standardOutputFile);
    EXPECT_TRUE(session->WaitForQuiet(200ms, kWait));
    return session;
  }

  // From the connect screen to the menu, then item 1, whose file is missing.
  static void OpenMissingArticle(PtySession& session) {
    reader_e2e::OpenMenu(session);
    session.Type(harness::keys::Enter);
  }

  harness::ScratchFolder folder{"reader-screens"};
};

TEST_F(ReaderScreensEndToEnd, ConnectScreenOnTheTerminalMatchesTheFixture) {
  auto session = Launch();
  const ScreenSnapshot screen = session->Screen();
  EXPECT_EQ(console::testing::FirstDifference(Fixture("connect_screen.txt"), screen.Dump()), "");
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(ReaderScreensEndToEnd, MissingArticleReportWaitsForAKeyAndEndsWithZero) {
  auto session = Launch();
  OpenMissingArticle(*session);
  ASSERT_TRUE(session->WaitForRow(4, "Hit any key to return to system", kWait)) << session->Screen().Dump();
  const ScreenSnapshot report = session->Screen();
  EXPECT_TRUE(std::regex_search(report.RowText(2),
                                std::regex("^File not found in module KELVO002 at address " + kAddress)))
      << report.RowText(2);

  // Keys typed during the short pause are dropped; the first key after it
  // ends the program.
  std::optional<harness::ExitStatus> status;
  for (int attempt = 0; attempt < 10 && !status; ++attempt) {
    session->Type("x");
    status = session->WaitForExit(500ms);
  }
  ASSERT_TRUE(status.has_value()) << "no key ended the report";
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  const ScreenSnapshot after = session->Screen();
  EXPECT_EQ(after.CursorRow(), 5);
  EXPECT_EQ(after.CursorColumn(), 1);
  EXPECT_TRUE(after.CursorVisible());
}

TEST_F(ReaderScreensEndToEnd, WithStandardOutputRedirectedTheReportGoesThereWithoutWaiting) {
  const auto output = folder.Path() / "report.txt";
  auto session = Launch(output.string());
  OpenMissingArticle(*session);
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status.has_value()) << "the report waited";
  EXPECT_EQ(status->code, 0);
  EXPECT_TRUE(std::regex_match(ReadFile(output),
                               std::regex("\r\nFile not found in module KELVO002 at address " + kAddress + "\r\n")))
      << ReadFile(output);
  EXPECT_FALSE(session->Screen().RowContains(4, "Hit any key")) << session->Screen().Dump();
}

}  // namespace
