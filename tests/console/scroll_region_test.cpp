// The screen writer keeps a scroll region in force between flushes. These
// tests read its bytes back through the terminal emulator with one addition:
// cursor-up and cursor-down are checked the way an xterm or a VT100 treats
// them (a move that starts inside the region stops at its margin), which
// libvterm does not do on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "console/model/screen_model.h"
#include "console/output/screen_writer.h"
#include "console/output/terminal_encoder.h"
#include "tests/harness/screen_comparison.h"
#include "tests/harness/terminal_emulator.h"

namespace console {
namespace {

// The emulator, with every cursor-up or cursor-down that a real terminal
// would stop at a margin noted.
class MarginCheckingEmulator {
 public:
  void Feed(const std::string& bytes) {
    std::size_t done = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
      std::size_t end = i + 2;
      while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
      if (end >= bytes.size()) break;
      const std::string parameters = bytes.substr(i + 2, end - i - 2);
      const char final = bytes[end];
      emulator_.Feed(bytes.substr(done, i - done));
      done = i;
      if (final == 'A' || final == 'B') CheckMove(final == 'B', parameters.empty() ? 1 : std::stoi(parameters));
      if (final == 'r') {
        const std::size_t semicolon = parameters.find(';');
        top_ = parameters.empty() ? 1 : std::stoi(parameters.substr(0, semicolon));
        bottom_ = semicolon == std::string::npos ? kRows : std::stoi(parameters.substr(semicolon + 1));
      }
    }
    emulator_.Feed(bytes.substr(done));
  }

  const std::string& Clamped() const { return clamped_; }
  int CursorRow() const { return emulator_.CursorRow(); }

  // Empty when every cell shows the model's glyph and palette colours.
  std::string Difference(const ScreenModel& model) const {
    harness::ComparisonOptions options;
    options.paletteColours = true;
    return harness::ScreenDifference(emulator_.Screen(), model, options);
  }

 private:
  void CheckMove(bool down, int count) {
    const int row = CursorRow();
    const int target = down ? row + count : row - count;
    const bool stops = down ? (row <= bottom_ && target > bottom_) : (row >= top_ && target < top_);
    if (stops) {
      clamped_ += std::string(down ? "down" : "up") + " " + std::to_string(count) + " from row " +
                  std::to_string(row) + " in region " + std::to_string(top_) + "-" + std::to_string(bottom_) + "; ";
    }
  }

  harness::TerminalEmulator emulator_;
  int top_ = 1;
  int bottom_ = kRows;
  std::string clamped_;
};

// A viewer's page: 21 rows of text lines from `first` (lines of varying
// length, some in another colour), a rule and a title below.
void DrawViewerPage(ScreenModel& model, int first) {
  model.ShowCursor(false);
  for (int row = 1; row <= 21; ++row) {
    const int line = first + row;
    model.SetColours(line % 9 == 0 ? 14 : 7, 0);
    model.MoveCursor(row, 1);
    std::string text = "line " + std::to_string(line) + " " + std::string(static_cast<std::size_t>(line * 7 % 60), 'x');
    text.resize(80, ' ');
    model.WriteText(text);
  }
  model.SetColours(8, 0);
  model.MoveCursor(22, 1);
  model.WriteText(std::string(80, '-'));
  model.SetColours(13, 0);
  model.MoveCursor(24, 19);
  model.WriteText("Title of the article");
  model.SetColours(5, 0);
  model.MoveCursor(25, 19);
  model.WriteText(std::string(42, '-'));
}

std::string Flush(ScreenWriter& writer, ScreenModel& model, MarginCheckingEmulator& emulator) {
  const std::string bytes = writer.Render(model);
  emulator.Feed(bytes);
  model.ClearPendingEffects();
  return bytes;
}

TEST(ScrollRegion, PagesMovingAndTextScrollingInWindowsNeverMoveTheCursorAcrossAMargin) {
  std::mt19937 random(2024);
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  MarginCheckingEmulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  emulator.Feed(TerminalEncoder::Begin());
  int first = 50;
  for (int step = 0; step < 600; ++step) {
    if (number(0, 9) < 7) {
      first = std::max(0, first + number(-3, 3));
      DrawViewerPage(model, first);
    } else {
      // Text scrolling in a window of its own, then the cursor somewhere else.
      const int top = number(1, 24);
      model.SetScrollWindow(top, number(top, 25));
      model.SetColours(number(0, 31), number(0, 7));  // 16-31 blink
      model.MoveCursor(model.WindowBottom(), number(1, 80));
      model.WriteText("scrolled " + std::to_string(step) + std::string(static_cast<std::size_t>(number(0, 3)), '\n'));
      model.SetScrollWindow(1, 25);
      model.MoveCursor(number(1, 25), number(1, 80));
      model.ShowCursor(number(0, 1) == 1);
    }
    Flush(writer, model, emulator);
    ASSERT_EQ(emulator.Clamped(), "") << "step " << step;
    ASSERT_EQ(emulator.Difference(model), "") << "step " << step;
  }
}

TEST(ScrollRegion, AViewerLineCostsLittleMoreThanItsText) {
  struct Move {
    int by;
    const char* what;
    std::size_t overhead;  // bytes beyond the new row's text
  };
  MarginCheckingEmulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  int first = 100;
  DrawViewerPage(model, first);
  Flush(writer, model, emulator);
  // The first move sets the scroll region; the others find it in force.
  for (const Move move : {Move{1, "down", 26}, Move{1, "down again", 16}, Move{-1, "up", 16},
                          Move{-1, "up again", 16}}) {
    first += move.by;
    DrawViewerPage(model, first);
    const int newRow = move.by > 0 ? 21 : 1;
    const std::size_t text = 5 + std::to_string(first + newRow).size() + static_cast<std::size_t>((first + newRow) * 7 % 60);
    const std::string bytes = Flush(writer, model, emulator);
    EXPECT_EQ(emulator.Difference(model), "") << move.what;
    // The scroll, the new row's text and colour, the cursor back: no
    // repainted rows, no erasing of a row that came in blank.
    EXPECT_LE(bytes.size(), text + move.overhead) << move.what << ": " << ::testing::PrintToString(bytes);
  }
}

TEST(ScrollRegion, TheShellGetsTheWholeScreenBackAndAForgottenTerminalIsPaintedRight) {
  struct Case {
    const char* what;
    std::function<std::string(ScreenWriter&, const ScreenModel&)> after;
  };
  const Case cases[] = {
      {"finish", [](ScreenWriter& writer, const ScreenModel& model) { return writer.Finish(model); }},
      {"restore", [](ScreenWriter&, const ScreenModel&) { return TerminalEncoder::Restore(); }},
  };
  for (const Case& c : cases) {
    MarginCheckingEmulator emulator;
    ScreenModel model;
    ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
    DrawViewerPage(model, 10);
    Flush(writer, model, emulator);
    DrawViewerPage(model, 11);  // scrolled by the terminal: a region is in force
    Flush(writer, model, emulator);
    emulator.Feed(c.after(writer, model));
    // A line feed on the bottom row now scrolls the whole screen.
    emulator.Feed("\x1b[25;1H\n");
    ScreenModel scrolled = model;
    scrolled.SetScrollWindow(1, 25);
    scrolled.MoveCursor(25, 1);
    scrolled.SetColours(7, 0);
    scrolled.ShowCursor(true);
    scrolled.WriteText("\n");
    const std::string difference = emulator.Difference(scrolled);
    EXPECT_TRUE(difference.empty() || difference.find("(25,") != std::string::npos) << c.what << ": " << difference;
    EXPECT_EQ(emulator.CursorRow(), 25) << c.what;
  }

  // Forgotten (after a stop or a resize, the terminal may hold any region):
  // the next flushes are right whatever region the terminal has.
  MarginCheckingEmulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  DrawViewerPage(model, 10);
  Flush(writer, model, emulator);
  DrawViewerPage(model, 11);
  Flush(writer, model, emulator);
  writer.Invalidate();
  emulator.Feed("\x1b[5;9r");
  for (int first = 12; first < 16; ++first) {
    DrawViewerPage(model, first);
    Flush(writer, model, emulator);
    EXPECT_EQ(emulator.Difference(model), "") << "page from " << first;
  }
}

}  // namespace
}  // namespace console
