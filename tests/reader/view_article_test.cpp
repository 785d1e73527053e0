// ViewArticle end to end in-process: the frame, which page is on view each
// time a key is taken (and whether it was redrawn), sideways scrolling,
// articles of unusual shape, and failures that leave nothing open.
#include "reader/view_article.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/testing/screen_dump.h"
#include "reader/article_reader.h"
#include "reader/console_faults.h"
#include "reader/draw_page.h"
#include "reader/reader_main_loop.h"
#include "reader/run_time_failure.h"
#include "tests/harness/scratch_folder.h"
#include "viewer_test_support.h"

namespace {

using namespace console::key;

using console::testing::RowBytes;
using harness::ScratchFolder;
using viewer_test::NumberedLines;
using viewer_test::WatchingTerminal;

const std::string kTitle = "A Note From The Editor          - Tavrick";

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// Rows 1-21 of a page of NumberedLines, as runs: "22-42 +13" means lines
// 22 to 42 on consecutive rows followed by 13 blank rows.
std::string DescribePage(const console::ScreenModel& model) {
  std::string description;
  int runStart = 0, runEnd = 0, blanks = 0;
  auto flushRun = [&] {
    if (runStart == 0) return;
    if (!description.empty()) description += ' ';
    description += std::to_string(runStart);
    if (runEnd != runStart) description.append("-").append(std::to_string(runEnd));
    runStart = 0;
  };
  auto flushBlanks = [&] {
    if (blanks == 0) return;
    description += (description.empty() ? "+" : " +") + std::to_string(blanks);
    blanks = 0;
  };
  for (int row = 1; row <= reader::kArticleRows; ++row) {
    const std::string bytes = RowBytes(model, row);
    if (bytes == std::string(80, ' ')) {
      flushRun();
      ++blanks;
      continue;
    }
    flushBlanks();
    int number = 0;
    if (bytes.rfind("line ", 0) != 0 || (number = std::stoi(bytes.substr(5))) <= 0 ||
        bytes != Padded("line " + std::to_string(number))) {
      flushRun();
      description += " ?" + std::to_string(row);
      continue;
    }
    if (runStart != 0 && number == runEnd + 1) {
      runEnd = number;
    } else {
      flushRun();
      runStart = runEnd = number;
    }
  }
  flushRun();
  flushBlanks();
  return description;
}

// Runs the viewer over `file` with `keys`; the screen at each key taken.
struct ViewerRun {
  WatchingTerminal terminal;
  console::Console console{terminal, reader::kConsoleSettings};
  int failure = 0;

  ViewerRun(const std::string& file, const std::vector<std::string_view>& keys, const std::string& title = kTitle) {
    reader::RaiseOnConsoleFaults(console);
    for (const auto& key : keys) terminal.Type(key);
    try {
      reader::ViewArticle(console, file, title);
    } catch (const reader::RunTimeFailure& raised) {
      failure = raised.number;
    }
  }

  // One entry a key: the page on view, marked "*" when drawn since the
  // previous key was taken.
  std::vector<std::string> Pages() const {
    std::vector<std::string> pages;
    int presents = 0;
    for (const auto& wait : terminal.Waits()) {
      pages.push_back(wait.presents > presents ? "*" : "");
      pages.back() += DescribePage(wait.shown);
      presents = wait.presents;
    }
    return pages;
  }
};

struct WalkCase {
  const char* name;
  std::string article;
  std::vector<std::string_view> keys;
  std::vector<std::string> pages;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

class ViewerWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ViewerWalk, ShowsThePagesTheKeysAskFor) {
  ScratchFolder folder{"viewer-test"};
  ViewerRun run(folder.Write("kelvo002.001", GetParam().article), GetParam().keys);
  EXPECT_EQ(run.failure, 0);
  EXPECT_EQ(run.terminal.KeysLeft(), 0u);
  EXPECT_EQ(run.Pages(), GetParam().pages);
}

std::string WithNulBytes(int lineCount) {
  std::string text;
  for (int line = 1; line <= lineCount; ++line) {
    const std::string number = std::to_string(line);
    text += std::string("\0li\0ne ", 7) + number + std::string("\r\0\n", 3);
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerWalk,
    ::testing::Values(
        WalkCase{"OneLine",
                 NumberedLines(1),
                 {kUp, kDown, kPageDown, kEnd, kPageUp, kHome, kEsc},
                 {"*1 +20", "1 +20", "1 +20", "1 +20", "1 +20", "*1 +20", "*1 +20"}},
        WalkCase{"TwentyOneLines",
                 NumberedLines(21),
                 {kDown, kEnd, kPageDown, kUp, kHome, kEsc},
                 {"*1-21", "1-21", "1-21", "1-21", "1-21", "*1-21"}},
        WalkCase{"TwentyTwoLines",
                 NumberedLines(22),
                 {kDown, kEnd, kPageDown, kUp, kEsc},
                 {"*1-21", "1-21", "*1-21", "*22 +20", "*21-22 +19"}},
        WalkCase{"TwentyThreeLines",
                 NumberedLines(23),
                 {kDown, kHome, kEnd, kHome, kPageDown, kEsc},
                 {"*1-21", "*2-22", "*1-21", "*2-22", "*1-21", "*22-23 +19"}},
        WalkCase{"FiftyLines",
                 NumberedLines(50),
                 {kPageDown, kPageDown, kPageDown, kDown, kUp, kEsc},
                 {"*1-21", "*22-42", "*43-50 +13", "43-50 +13", "43-50 +13", "*28-48"}},
        WalkCase{"NoFinalLineEnd",
                 NumberedLines(2) + "line 3",
                 {kEnd, kEsc},
                 {"*1-3 +18", "1-3 +18"}},
        WalkCase{"Byte26EndsTheArticle",
                 NumberedLines(2) + "\x1a" + NumberedLines(30),
                 {kEnd, kPageDown, kEsc},
                 {"*1-2 +19", "1-2 +19", "1-2 +19"}},
        // A byte after the last line end begins a line, even a NUL.
        WalkCase{"NulAfterTheLastLineEndIsOneMoreLine",
                 NumberedLines(22) + std::string(1, '\0'),
                 {kDown, kEsc},
                 {"*1-21", "*2-22"}},
        WalkCase{"OnlyNulsAreOneEmptyLine",
                 std::string(5, '\0'),
                 {kDown, kPageDown, kEsc},
                 {"*+21", "+21", "+21"}},
        WalkCase{"LoneCrPagesCorrectly",
                 NumberedLines(50, "\r"),
                 {kPageDown, kDown, kPageDown, kEsc},
                 {"*1-21", "*22-42", "*23-43", "*44-50 +14"}},
        WalkCase{"NulBytesPageCorrectly",
                 WithNulBytes(50),
                 {kPageDown, kUp, kEnd, kEsc},
                 {"*1-21", "*22-42", "*21-41", "*29-49"}},
        WalkCase{"Beyond32767Bytes",
                 NumberedLines(4000),
                 {kEnd, kPageDown, kPageUp, kEsc},
                 {"*1-21", "*3979-3999", "*4000 +20", "*3979-3999"}},
        // The index holds 16384 lines: the viewer ends there.
        WalkCase{"Beyond16384Lines",
                 NumberedLines(16500),
                 {kEnd, kPageDown, kPageDown, kUp, kEsc},
                 {"*1-21", "*16363-16383", "*16384 +20", "16384 +20", "*16362-16382"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ViewArticle, DrawsTheFrameAndFirstPage) {
  ScratchFolder folder{"viewer-test"};
  ViewerRun run(folder.Write("kelvo002.001", "First line\r\n\r\nThird line, after a blank one\r\n"), {kEsc});
  ASSERT_EQ(run.terminal.Waits().size(), 1u);
  const auto& shown = run.terminal.Waits()[0].shown;
  const std::string expected = ReadFixture("viewer_first_page.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(console::testing::FirstDifference(expected, console::testing::DumpScreen(shown)), "");
  EXPECT_FALSE(shown.CursorVisible());
  // Leaving keeps what the viewer set: window 1-25, colours 7 on 0.
  const auto& model = run.console.Model();
  EXPECT_EQ(model.WindowTop(), 1);
  EXPECT_EQ(model.WindowBottom(), 25);
  EXPECT_EQ(model.Foreground(), 7);
  EXPECT_EQ(model.Background(), 0);
  EXPECT_FALSE(model.CursorVisible());
}

TEST(ViewArticle, ScrollsSideways) {
  std::string wide;
  for (int i = 0; i < 100; ++i) wide.push_back(static_cast<char>('A' + i % 26));
  ScratchFolder folder{"viewer-test"};
  ViewerRun run(folder.Write("kelvo002.001", wide + "\r\nabc\r\n"),
                {kRight, kRight, kRight, kLeft, kLeft, kLeft, kLeft, kEsc});
  struct Expected {
    std::string row1;
    std::string row2;
    bool redrawn;
  };
  const std::vector<Expected> expected = {
      {wide.substr(0, 80), "abc", true},  // FirstColumn 1
      {wide.substr(1, 80), "bc", true},   // 2
      {wide.substr(2, 80), "c", true},    // 3: the last character of "abc"
      {wide.substr(3, 80), "", true},     // 4: beyond "abc", that row is blank
      {wide.substr(2, 80), "c", true},    // 3
      {wide.substr(1, 80), "bc", true},   // 2
      {wide.substr(0, 80), "abc", true},  // 1
      {wide.substr(0, 80), "abc", false}, // Left at 1 draws nothing
  };
  const auto& waits = run.terminal.Waits();
  ASSERT_EQ(waits.size(), expected.size());
  int presents = 0;
  for (std::size_t i = 0; i < waits.size(); ++i) {
    EXPECT_EQ(RowBytes(waits[i].shown, 1), Padded(expected[i].row1)) << "key " << i;
    EXPECT_EQ(RowBytes(waits[i].shown, 2), Padded(expected[i].row2)) << "key " << i;
    EXPECT_EQ(waits[i].presents > presents, expected[i].redrawn) << "key " << i;
    presents = waits[i].presents;
  }
}

TEST(ViewArticle, ControlBytesInTheTextActOnTheScreen) {
  ScratchFolder folder{"viewer-test"};
  // Lone LFs: one line; its LFs move the output down a row, and the blank
  // rows written after it then cover what went below row 1.
  ViewerRun lineFeeds(folder.Write("lf", "one\ntwo\nthree"), {kDown, kEsc});
  ASSERT_EQ(lineFeeds.terminal.Waits().size(), 2u);
  const auto& shown = lineFeeds.terminal.Waits()[0].shown;
  EXPECT_EQ(RowBytes(shown, 1), Padded("one"));
  for (int row = 2; row <= 21; ++row) EXPECT_EQ(RowBytes(shown, row), Padded(""));
  EXPECT_EQ(lineFeeds.terminal.Waits()[1].presents, lineFeeds.terminal.Waits()[0].presents) << "one line: Down";

  // A bell sounds and takes no cell; a tab advances to column 9.
  ViewerRun bell(folder.Write("bell", "ding\adong\r\nab\tcd\r\n"), {kEsc});
  EXPECT_EQ(bell.terminal.BeepCount(), 1);
  EXPECT_EQ(RowBytes(bell.console.Model(), 1), Padded("dingdong"));
  EXPECT_EQ(RowBytes(bell.console.Model(), 2), Padded("ab      cd"));
}

TEST(ViewArticle, FailuresLeaveTheFrameAndReleaseTheFile) {
  struct Case {
    const char* name;
    std::string bytes;  // nullopt-like: "missing" is not written
    int number;
  };
  const std::vector<Case> cases = {
      {"empty", "", reader::kBadRecordNumber},
      {"byte26first", "\x1a"
                      "text\r\n",
       reader::kBadRecordNumber},
      {"nocr", std::string(40000, 'a'), reader::kOutOfStringSpace},
      {"missing", "", reader::kFileNotFound},
  };
  ScratchFolder folder{"viewer-test"};
  for (const auto& c : cases) {
    const std::string file = std::string(c.name) == "missing" ? folder.File("missing") : folder.Write(c.name, c.bytes);
    const int descriptors = viewer_test::OpenDescriptorCount();
    ViewerRun run(file, {kEsc});
    EXPECT_EQ(run.failure, c.number) << c.name;
    EXPECT_EQ(viewer_test::OpenDescriptorCount(), descriptors) << c.name;
    const auto& model = run.console.Model();
    EXPECT_EQ(RowBytes(model, 22), std::string(80, '\xC4')) << c.name;
    EXPECT_EQ(model.Cell(22, 1).attribute, 0x08) << c.name;
    EXPECT_EQ(RowBytes(model, 24), Padded(std::string(18, ' ') + kTitle)) << c.name;
    EXPECT_EQ(run.terminal.KeysLeft(), 1u) << c.name << ": no key taken";
  }
}

TEST(DrawPage, FirstColumnIsBoundByTheTextMemory) {
  ScratchFolder folder{"viewer-test"};
  WatchingTerminal terminal;
  console::Console console(terminal, reader::kConsoleSettings);
  reader::RaiseOnConsoleFaults(console);
  console.SetScrollWindow(1, 25);
  reader::ArticleReader article;
  article.OpenArticle(folder.Write("a", "short\r\n"));
  reader::ViewerState state;
  state.lineCount = 1;
  state.lineOffsets[1] = 1;

  // The widest blank extension that fits: every row blank.
  state.firstColumn = 32767;
  reader::DrawPage(console, article, state, kTitle);
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(RowBytes(console.Model(), row), Padded("")) << row;

  state.firstColumn = 32768;
  int number = 0;
  try {
    reader::DrawPage(console, article, state, kTitle);
  } catch (const reader::RunTimeFailure& failure) {
    number = failure.number;
  }
  EXPECT_EQ(number, reader::kOutOfStringSpace);
}

}  // namespace

// A row is the line's characters from the first column on, cut at 80 and
// padded with blanks, whatever the line's length and the column, and
// whatever the row held before.
TEST(DrawPage, ARowIsTheLineFromTheFirstColumnCutAndPaddedTo80) {
  std::string line;
  for (int i = 0; i < 120; ++i) line.push_back(static_cast<char>('!' + i % 90));
  reader::RowText row;
  row.fill('#');
  for (std::size_t length = 0; length <= line.size(); ++length) {
    for (const std::int32_t firstColumn : {1, 2, 15, 16, 17, 40, 64, 65, 66, 80, 81, 100, 121}) {
      const std::string_view text = std::string_view(line).substr(0, length);
      std::string expected = text.size() >= static_cast<std::size_t>(firstColumn)
                                 ? std::string(text.substr(static_cast<std::size_t>(firstColumn - 1), 80))
                                 : std::string();
      expected.resize(80, ' ');
      reader::FillRowText(text, firstColumn, row);
      ASSERT_EQ(std::string(row.data(), row.size()), expected) << "a line of " << length << " from column " << firstColumn;
    }
  }
}
