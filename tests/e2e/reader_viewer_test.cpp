// The article viewer end to end: kelvo002 in a pseudo-terminal with its
// article files in a temporary folder; item 1 opens "kelvo002.001".
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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
const std::string kTitle = "A Note From The Editor          - Tavrick";

std::string Padded(std::string text, std::size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

std::string NumberedLines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\r\n";
  return text;
}

class ReaderViewerEndToEnd : public ::testing::Test {
 protected:
  // Starts kelvo002, leaves the connect screen, and opens item 1.
  std::unique_ptr<PtySession> OpenFirstArticle() {
    auto session = reader_e2e::StartReader(directory);
    reader_e2e::OpenMenu(*session);
    session->Type(harness::keys::Enter);
    EXPECT_TRUE(session->WaitForRow(24, kTitle, kWait)) << session->Screen().RowText(24);
    return session;
  }

  harness::ScratchFolder directory{"reader-viewer"};
};

TEST_F(ReaderViewerEndToEnd, FrameAroundTheFirstPage) {
  directory.Write("kelvo002.001", "First line\r\nSecond line\r\n");
  auto session = OpenFirstArticle();
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  const ScreenSnapshot screen = session->Screen();

  EXPECT_EQ(screen.Codes(1, 1, 80), Padded("First line"));
  EXPECT_EQ(screen.Codes(2, 1, 80), Padded("Second line"));
  for (int row = 3; row <= 21; ++row) EXPECT_EQ(screen.Codes(row, 1, 80), Padded("")) << "row " << row;
  EXPECT_EQ(screen.FirstColumnNotIn(1, 1, 80, 0x07), 0);

  // Long rule in 8, title (the item widened to 50) in 13 from column 19,
  // short rule in 5 over columns 19-60; everything else blank.
  EXPECT_EQ(screen.Codes(22, 1, 80), std::string(80, '\xC4'));
  EXPECT_EQ(screen.FirstColumnNotIn(22, 1, 80, 0x08), 0);
  EXPECT_EQ(screen.Codes(23, 1, 80), Padded(""));
  EXPECT_EQ(screen.Codes(24, 1, 80), Padded(std::string(18, ' ') + kTitle));
  EXPECT_EQ(screen.FirstColumnNotIn(24, 19, 50, 0x0D), 0);
  EXPECT_EQ(screen.Codes(25, 1, 80), std::string(18, ' ') + std::string(42, '\xC4') + std::string(20, ' '));
  EXPECT_EQ(screen.FirstColumnNotIn(25, 19, 42, 0x05), 0);
  EXPECT_FALSE(screen.CursorVisible());

  // An open article waits on the keyboard.
  const auto before = session->ChildCpuTime();
  std::this_thread::sleep_for(500ms);
  const auto after = session->ChildCpuTime();
  ASSERT_TRUE(before && after);
  EXPECT_LE(*after - *before, 20ms);

  session->Type(harness::keys::Esc);
  EXPECT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().RowText(19);
}

TEST_F(ReaderViewerEndToEnd, ControlBytesActOnTheScreenModelOnly) {
  // A tab, an escape sequence, a bell and a line feed inside article lines.
  directory.Write("kelvo002.001", "Tab\there\r\nEsc\x1b[2J!\r\nBell\a!\r\nLf\nlost\r\nlast\r\n");
  auto session = OpenFirstArticle();
  ASSERT_TRUE(session->WaitForRow(5, "last", kWait)) << session->Screen().RowText(5);
  ASSERT_TRUE(session->WaitForQuiet(200ms, kWait));
  const ScreenSnapshot screen = session->Screen();

  EXPECT_EQ(screen.Codes(1, 1, 80), Padded("Tab     here"));
  // Byte 27 is a glyph (an arrow); the terminal never sees an escape.
  EXPECT_EQ(screen.Codes(2, 1, 80), Padded("Esc\x1b[2J!"));
  EXPECT_EQ(screen.At(2, 4).glyph, U'\u2190');
  EXPECT_EQ(screen.Codes(3, 1, 80), Padded("Bell!"));
  EXPECT_GE(session->BellCount(), 1);
  // The LF moved the output down a row; the next row's text then covered it.
  EXPECT_EQ(screen.Codes(4, 1, 80), Padded("Lf"));
  EXPECT_EQ(screen.Codes(5, 1, 80), Padded("last"));
  EXPECT_EQ(screen.Codes(22, 1, 80), std::string(80, '\xC4'));
  EXPECT_EQ(screen.Codes(24, 19, 41), kTitle);
}

TEST_F(ReaderViewerEndToEnd, PgDnAndRightRedraw) {
  directory.Write("kelvo002.001", NumberedLines(50));
  auto session = OpenFirstArticle();
  ASSERT_TRUE(session->WaitForRow(21, "line 21", kWait));

  session->Type(harness::keys::PgDn);
  ASSERT_TRUE(session->WaitForRow(21, "line 42", kWait)) << session->Screen().RowText(21);
  ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));
  ScreenSnapshot screen = session->Screen();
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(screen.Codes(row, 1, 80), Padded("line " + std::to_string(row + 21))) << "row " << row;
  }

  session->Type(harness::keys::Right);
  ASSERT_TRUE(session->WaitForRow(1, "ine 22 ", kWait)) << session->Screen().RowText(1);
  ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));
  screen = session->Screen();
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(screen.Codes(row, 1, 80), Padded("ine " + std::to_string(row + 21))) << "row " << row;
  }
  EXPECT_EQ(screen.Codes(22, 1, 80), std::string(80, '\xC4'));
}

TEST_F(ReaderViewerEndToEnd, CtrlJDoesNotLeaveTheViewer) {
  directory.Write("kelvo002.001", NumberedLines(50));
  auto session = OpenFirstArticle();
  ASSERT_TRUE(session->WaitForRow(21, "line 21", kWait));
  session->Type(harness::keys::Ctrl('J') + std::string(harness::keys::Down));
  ASSERT_TRUE(session->WaitForRow(21, "line 22", kWait)) << session->Screen().Dump();
  ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));
  const ScreenSnapshot screen = session->Screen();
  EXPECT_EQ(screen.Codes(1, 1, 80), Padded("line 2"));
  EXPECT_EQ(screen.Codes(24, 19, 41), kTitle);
}

TEST_F(ReaderViewerEndToEnd, ANulAfterTheLastLineEndIsOneMoreLine) {
  // 22 lines would not let Down move; the NUL's empty line 23 does.
  directory.Write("kelvo002.001", NumberedLines(22) + std::string(1, '\0'));
  auto session = OpenFirstArticle();
  ASSERT_TRUE(session->WaitForRow(21, "line 21", kWait));
  session->Type(harness::keys::Down);
  ASSERT_TRUE(session->WaitForRow(21, "line 22", kWait)) << session->Screen().Dump();
  ASSERT_TRUE(session->WaitForQuiet(100ms, kWait));
  const ScreenSnapshot screen = session->Screen();
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(screen.Codes(row, 1, 80), Padded("line " + std::to_string(row + 1))) << "row " << row;
  }
}

TEST_F(ReaderViewerEndToEnd, AnArticleOfNothingButNulsIsOneBlankPage) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"NULs", std::string(3, '\0')},
      {"NULs then 26", std::string(3, '\0') + "\x1a" + "after the end\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::ScratchFolder here{"reader-viewer"};
    here.Write("kelvo002.001", c.bytes);
    auto session = reader_e2e::StartReader(here);
    reader_e2e::OpenMenu(*session);
    session->Type(harness::keys::Enter);
    ASSERT_TRUE(session->WaitForRow(24, kTitle, kWait)) << session->Screen().Dump();
    ASSERT_TRUE(session->WaitForQuiet(300ms, kWait));
    const ScreenSnapshot screen = session->Screen();
    for (int row = 1; row <= 21; ++row) EXPECT_EQ(screen.Codes(row, 1, 80), Padded("")) << "row " << row;
    EXPECT_EQ(screen.Codes(22, 1, 80), std::string(80, '\xC4'));
    EXPECT_FALSE(screen.RowContains(2, "Bad record number")) << screen.RowText(2);
    // A live viewer: Esc brings the menu back.
    session->Type(harness::keys::Esc);
    EXPECT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();
  }
}

TEST_F(ReaderViewerEndToEnd, EmptyArticleEndsWithTheFailureReport) {
  directory.Write("kelvo002.001", "");
  auto session = OpenFirstArticle();
  ASSERT_TRUE(session->WaitForRow(4, "Hit any key to return to system", kWait)) << session->Screen().RowText(4);
  const ScreenSnapshot screen = session->Screen();
  EXPECT_TRUE(screen.RowContains(2, "Bad record number in module KELVO002 at address ")) << screen.RowText(2);
  EXPECT_EQ(screen.Codes(22, 1, 80), std::string(80, '\xC4'));
  // Keys typed during the report's short pause are discarded: type until one
  // is taken.
  std::optional<harness::ExitStatus> status;
  for (int attempt = 0; attempt < 20 && !status; ++attempt) {
    session->Type(" ");
    status = session->WaitForExit(500ms);
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
}

}  // namespace
