#include "console/output/screen_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace console {
namespace {

// A terminal emulator in-process: the writer's bytes go in, cells come out.
class Emulator {
 public:
  explicit Emulator(int rows = kRows, int columns = kColumns) : rows_(rows), columns_(columns) {
    terminal_ = vterm_new(rows, columns);
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible_ = value->boolean != 0;
      return 1;
    };
    callbacks_.bell = [](void* user) {
      ++static_cast<Emulator*>(user)->bells_;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(terminal_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

  // The cell as a PC cell would be seen: glyph code, attribute. Default
  // colours count as 7 on 0.
  struct Seen {
    char32_t glyph;
    int foreground;
    int background;
    bool blink;
  };
  Seen At(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    const char32_t glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    return {glyph, Colour(cell.fg, 7), Colour(cell.bg, 0), cell.attrs.blink != 0};
  }
  int CursorRow() const { return Cursor().row + 1; }
  int CursorColumn() const { return Cursor().col + 1; }
  bool CursorVisible() const { return cursorVisible_; }
  int Bells() const { return bells_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  static int Colour(const VTermColor& colour, int fallback) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
    constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPcOfAnsi[colour.indexed.idx & 7] + (colour.indexed.idx & 8);
  }
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position;
  }

  int rows_;
  int columns_;
  VTerm* terminal_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  int bells_ = 0;
};

// Empty when the emulator shows the model (touched cells by glyph, colours
// and blink; untouched ones as `earlier` says), else the first difference.
using EarlierOutput = std::function<char32_t(int row, int column)>;
std::string Difference(const ScreenModel& model, const Emulator& emulator, const EarlierOutput& earlier = {}) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Emulator::Seen seen = emulator.At(row, column);
      const ScreenCell cell = model.Cell(row, column);
      const bool untouched = model.Untouched(CellIndex(row, column));
      const char32_t glyph = untouched && earlier ? earlier(row, column) : Cp437ToUnicode(cell.character);
      const bool same = seen.glyph == glyph && (untouched || (seen.foreground == ForegroundOf(cell.attribute) &&
                                                              seen.background == BackgroundOf(cell.attribute) &&
                                                              seen.blink == BlinksIn(cell.attribute)));
      if (!same) {
        std::string glyphs;
        AppendUtf8(seen.glyph, glyphs);
        return "cell (" + std::to_string(row) + ", " + std::to_string(column) + "): model " +
               std::to_string(cell.character) + "/" + std::to_string(cell.attribute) + (untouched ? " untouched" : "") +
               ", terminal '" + glyphs + "' fg " + std::to_string(seen.foreground) + " bg " +
               std::to_string(seen.background) + (seen.blink ? " blink" : "");
      }
    }
  }
  const int column = std::min(model.CursorColumn(), kColumns);
  if (emulator.CursorRow() != model.CursorRow() || emulator.CursorColumn() != column) {
    return "cursor at (" + std::to_string(emulator.CursorRow()) + ", " + std::to_string(emulator.CursorColumn()) +
           "), model (" + std::to_string(model.CursorRow()) + ", " + std::to_string(model.CursorColumn()) + ")";
  }
  if (emulator.CursorVisible() != model.CursorVisible()) return "cursor visibility differs";
  return {};
}

std::string Flush(ScreenWriter& writer, ScreenModel& model, Emulator& emulator) {
  const std::string bytes = writer.Render(model);
  emulator.Feed(bytes);
  model.ClearPendingEffects();
  return bytes;
}

// One random console operation on the model, with texts full of control codes.
void RandomOperation(ScreenModel& model, std::mt19937& random) {
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  switch (number(0, 12)) {
    case 0: case 1: case 2: case 3: {
      std::string text;
      const int length = number(0, 120);
      for (int i = 0; i < length; ++i) {
        text.push_back(static_cast<char>(number(0, 4) == 0 ? number(0, 31) : number(0, 255)));
      }
      model.WriteText(text);
      break;
    }
    case 4:
      model.WriteTextLine(std::string(static_cast<std::size_t>(number(0, 90)), static_cast<char>(number(32, 126))));
      break;
    case 5: model.SetColours(number(0, 31), number(0, 15)); break;
    case 6: model.MoveCursor(number(model.WindowTop(), model.WindowBottom()), number(1, 80)); break;
    case 7: {
      const int top = number(1, 25);
      model.SetScrollWindow(top, number(top, 25));
      break;
    }
    case 8: if (number(0, 3) == 0) model.ClearWindow(); break;
    case 9: model.ShowCursor(number(0, 1) == 1); break;
    case 10: {
      if (number(0, 5) != 0) break;
      std::array<ScreenCell, kCellCount> image{};
      for (ScreenCell& cell : image) {
        cell = {static_cast<std::uint8_t>(number(0, 255)), static_cast<std::uint8_t>(number(0, 255))};
      }
      model.LoadScreenImage(image);
      break;
    }
    case 11: model.WriteText("\a"); break;
    default: {
      // Many new lines at once: more scrolls than the model keeps count of.
      const std::string lines(static_cast<std::size_t>(number(1, 40)), '\n');
      model.WriteText(lines);
      break;
    }
  }
}

TEST(ScreenWriter, RandomOperationsRenderedIntoAnEmulatorShowTheModel) {
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}}) {
    std::mt19937 random(7 + static_cast<unsigned>(rows));
    Emulator emulator(rows, columns);
    ScreenModel model;
    ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
    emulator.Feed(ScreenWriter::Begin());
    for (int step = 0; step < 3000; ++step) {
      RandomOperation(model, random);
      if (step % 3 != 0) continue;  // several operations between flushes, as programs do
      Flush(writer, model, emulator);
      const std::string difference = Difference(model, emulator);
      ASSERT_EQ(difference, "") << rows << "x" << columns << " terminal, step " << step;
    }
    // Nothing beyond the 80 x 25 corner is ever written.
    for (int row = 1; row <= rows; ++row) {
      for (int column = 81; column <= columns; ++column) ASSERT_EQ(emulator.At(row, column).glyph, U' ');
    }
  }
}

// The earlier output left on the terminal: each row shows the letter of the
// row it started on, so where it went after scrolling can be read off.
char32_t EarlierGlyph(int originRow) { return originRow == 0 ? U' ' : static_cast<char32_t>('a' + originRow - 1); }

TEST(ScreenWriter, EarlierOutputMovesWithTheModelsScrollsAndIsNeverPainted) {
  Emulator emulator;
  for (int row = 1; row <= kRows; ++row) {
    emulator.Feed("\x1b[" + std::to_string(row) + "H" + std::string(kColumns - 1, static_cast<char>('a' + row - 1)));
  }
  emulator.Feed("\x1b[25;1H");
  ScreenModel model;
  model.PlaceStartCursor(25, 1);
  ScreenWriter writer(ScreenWriter::Start::Foreign, 25, 1);
  emulator.Feed(ScreenWriter::Begin());

  // Which earlier row each screen row now holds (0: none); kept alongside
  // by following the scroll records the model hands over.
  std::array<int, kRows + 1> origin{};
  for (int row = 1; row <= kRows; ++row) origin[static_cast<std::size_t>(row)] = row;
  auto earlier = [&origin](int row, int column) {
    return column == kColumns ? U' ' : EarlierGlyph(origin[static_cast<std::size_t>(row)]);
  };

  struct Step {
    const char* what;
    std::function<void(ScreenModel&)> operation;
  };
  const std::vector<Step> steps = {
      {"a line at the bottom scrolls everything up", [](ScreenModel& m) { m.WriteTextLine("first"); }},
      {"three more lines", [](ScreenModel& m) { m.WriteText("two\nthree\nfour"); }},
      {"a window in the middle", [](ScreenModel& m) { m.SetScrollWindow(5, 12); m.MoveCursor(12, 70); }},
      {"scrolling inside it", [](ScreenModel& m) { m.WriteText("wrapping text that is long\n\n"); }},
      {"row 25 outside a window", [](ScreenModel& m) { m.SetScrollWindow(1, 24); m.MoveCursor(25, 1); m.WriteText("x\n\n"); }},
  };
  for (const Step& step : steps) {
    step.operation(model);
    for (const ScrollRecord& scroll : model.PendingScrolls()) {
      for (int n = 0; n < scroll.lines; ++n) {
        for (int row = scroll.top; row < scroll.bottom; ++row) {
          origin[static_cast<std::size_t>(row)] = origin[static_cast<std::size_t>(row) + 1];
        }
        origin[static_cast<std::size_t>(scroll.bottom)] = 0;
      }
    }
    ASSERT_FALSE(model.ScrollsOverflowed());
    Flush(writer, model, emulator);
    EXPECT_EQ(Difference(model, emulator, earlier), "") << step.what;
  }
  EXPECT_EQ(emulator.At(1, 1).glyph, U'f');  // rows a-e went up and away
}

TEST(ScreenWriter, TooManyScrollsRepaintEverything) {
  Emulator emulator;
  emulator.Feed("earlier output");
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 15);
  for (int window = 1; window <= 20; ++window) {  // scrolls in ever new windows
    model.SetScrollWindow(window, window + 1);
    model.WriteText("\n\n");
  }
  ASSERT_TRUE(model.ScrollsOverflowed());
  Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");  // untouched cells now painted as blanks
  EXPECT_EQ(emulator.At(1, 1).glyph, U' ');
}

// A viewer's page: rows 1-21 of numbered text lines from `first`, a status
// row in other colours.
void DrawPage(ScreenModel& model, int first) {
  for (int row = 1; row <= 21; ++row) {
    const int line = first + row;
    model.SetColours(line % 7 == 0 ? 14 : 7, 0);
    model.MoveCursor(row, 1);
    std::string text = "line " + std::to_string(line) + std::string(static_cast<std::size_t>(line % 50), '=');
    text.resize(80, ' ');
    model.WriteText(text);
  }
  model.SetColours(15, 1);
  model.MoveCursor(23, 1);
  model.WriteText("at " + std::to_string(first) + "   ");
}

TEST(ScreenWriter, RedrawsThatShiftRowsAreScrolledOnTheTerminal) {
  Emulator emulator;
  ScreenModel model;
  model.ShowCursor(false);
  model.SetScrollWindow(1, 24);
  model.ClearWindow();
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
  DrawPage(model, 100);
  Flush(writer, model, emulator);

  struct Move {
    int by;
    std::size_t atMost;  // bytes; 0: what painting the whole screen afresh costs
  };
  int first = 100;
  for (const Move move : {Move{1, 120}, Move{-1, 120}, Move{5, 400}, Move{-3, 300}, Move{21, 0}}) {
    first += move.by;
    DrawPage(model, first);
    const std::size_t repaint = ScreenWriter(ScreenWriter::Start::Unknown, 0, 0).Render(model).size();
    const std::string bytes = Flush(writer, model, emulator);
    EXPECT_EQ(Difference(model, emulator), "") << "moved by " << move.by;
    EXPECT_LE(bytes.size(), move.atMost == 0 ? repaint : move.atMost) << "moved by " << move.by;
  }
  DrawPage(model, first);
  EXPECT_EQ(Flush(writer, model, emulator), "");

  // Random moves, some of them far.
  std::mt19937 random(99);
  for (int step = 0; step < 300; ++step) {
    first = std::max(0, first + std::uniform_int_distribution<int>(-4, 4)(random) *
                                     (step % 10 == 0 ? 6 : 1));
    DrawPage(model, first);
    Flush(writer, model, emulator);
    ASSERT_EQ(Difference(model, emulator), "") << "step " << step;
  }
}

TEST(ScreenWriter, AnUnchangedModelCostsNothingAndSmallChangesCostLittle) {
  Emulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  model.SetColours(14, 1);
  model.ClearWindow();
  model.WriteText("Kelvo");
  const std::string full = Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");

  EXPECT_EQ(writer.Render(model), "");

  model.MoveCursor(10, 40);
  model.WriteText("x");
  const std::string oneCell = Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_LE(oneCell.size(), 16u) << ::testing::PrintToString(oneCell);

  // Two changes a few cells apart on one row: cheaper to rewrite the gap
  // than to move over it, and never dearer than two separate moves.
  model.MoveCursor(10, 1);
  model.WriteText("a");
  model.MoveCursor(10, 3);
  model.WriteText("b");
  const std::string twoCells = Flush(writer, model, emulator);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_LE(twoCells.size(), 14u) << ::testing::PrintToString(twoCells);
}

TEST(ScreenWriter, UntouchedCellsAreLeftAlone) {
  ScreenModel model;
  model.PlaceStartCursor(3, 1);
  ScreenWriter writer(ScreenWriter::Start::Foreign, 3, 1);
  model.WriteText("hi");
  // Only the two new cells and their colours; the cursor's visibility is
  // not known yet, so it is said once.
  EXPECT_EQ(writer.Render(model), "\x1b[0;37;40mhi\x1b[?25h");
}

TEST(ScreenWriter, ColoursMapFromPcToAnsiAndOnlyChangesAreNamed) {
  struct Case {
    std::uint8_t attribute;
    const char* fresh;       // from unknown colours
    const char* fromPrevious; // from the previous row's attribute
  };
  const std::vector<Case> cases = {
      {0x07, "\x1b[0;37;40m", ""},
      {0x01, "\x1b[0;34;40m", "\x1b[34m"},          // PC blue is ANSI 4
      {0x14, "\x1b[0;31;44m", "\x1b[31;44m"},       // red on blue
      {0x3E, "\x1b[0;93;46m", "\x1b[93;46m"},       // yellow on cyan
      {0x66, "\x1b[0;33;43m", "\x1b[33;43m"},       // brown
      {0x89, "\x1b[0;94;40;5m", "\x1b[94;40;5m"},   // light blue blinking
      {0x8F, "\x1b[0;97;40;5m", "\x1b[97m"},        // still blinking
      {0x0F, "\x1b[0;97;40m", "\x1b[25m"},          // blink off, white stays
      {0x78, "\x1b[0;90;47m", "\x1b[90;47m"},
  };
  // A screen of blanks in `rest` with `first` in the top-left cell.
  auto image = [](ScreenCell first, std::uint8_t rest) {
    std::array<ScreenCell, kCellCount> cells{};
    cells.fill(ScreenCell{32, rest});
    cells[0] = first;
    return cells;
  };
  std::uint8_t previous = 0x07;
  for (const Case& c : cases) {
    ScreenModel model;
    model.LoadScreenImage(image({'x', c.attribute}, 0x07));
    ScreenWriter fresh(ScreenWriter::Start::Foreign, 1, 1);
    std::string bytes = fresh.Render(model);
    EXPECT_EQ(bytes.substr(0, bytes.find('x')), c.fresh) << "attribute " << int{c.attribute} << " from unknown";

    ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
    model.LoadScreenImage(image({'p', previous}, previous));
    writer.Render(model);
    model.LoadScreenImage(image({'x', c.attribute}, previous));
    bytes = writer.Render(model);
    EXPECT_EQ(bytes.substr(0, bytes.find('x')), c.fromPrevious)
        << "attribute " << int{c.attribute} << " after " << int{previous};
    previous = c.attribute;
  }
}

TEST(ScreenWriter, CellBytesOnlyEverReachTheTerminalAsGlyphs) {
  ScreenModel model;
  std::array<ScreenCell, kCellCount> image{};
  for (int i = 0; i < kCellCount; ++i) {
    image[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7) % 256)};
  }
  model.LoadScreenImage(image);
  model.WriteText("\x1b[2J\x1b]0;title\x07\x9b\x90");
  ScreenWriter writer(ScreenWriter::Start::Unknown, 0, 0);
  const std::string bytes = writer.Render(model);

  // Every control byte is one the writer composes: ESC starting one of its
  // own sequences, CR, LF, BS for moves, BEL for the beep.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      const char next = bytes[i + 1];
      ASSERT_TRUE(next == '[' || next == 'M') << "ESC " << next << " at " << i;
      if (next == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] == '?' || bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9'))) ++end;
        ASSERT_LT(end, bytes.size());
        ASSERT_NE(std::string("HABCDGKMmrhl").find(bytes[end]), std::string::npos) << "final " << bytes[end];
      }
    } else if (byte < 0x20 || byte == 0x7F) {
      ASSERT_TRUE(byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a') << "control byte " << int{byte};
    } else if (byte == 0xC2 && i + 1 < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + 1]);
      ASSERT_FALSE(next >= 0x80 && next <= 0x9F) << "a C1 control in UTF-8 at " << i;
    }
  }
  Emulator emulator;
  emulator.Feed(bytes);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_EQ(emulator.Bells(), 1);
}

TEST(ScreenWriter, OneBellPerFlushAndTheCursorAsTheModelSays) {
  Emulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
  model.WriteText("\a\a\a");
  Flush(writer, model, emulator);
  EXPECT_EQ(emulator.Bells(), 1);
  Flush(writer, model, emulator);
  EXPECT_EQ(emulator.Bells(), 1);

  model.MoveCursor(4, 75);
  model.WriteText("abcdef");  // fills 75-80: the model's column is 81
  model.ShowCursor(false);
  Flush(writer, model, emulator);
  EXPECT_EQ(model.CursorColumn(), 81);
  EXPECT_EQ(Difference(model, emulator), "");
  EXPECT_FALSE(emulator.CursorVisible());
  model.ShowCursor(true);
  Flush(writer, model, emulator);
  EXPECT_TRUE(emulator.CursorVisible());
  EXPECT_EQ(emulator.CursorColumn(), 80);
}

TEST(ScreenWriter, FinishLeavesTheTerminalAsTheShellWantsIt) {
  Emulator emulator;
  ScreenModel model;
  ScreenWriter writer(ScreenWriter::Start::Foreign, 1, 1);
  emulator.Feed(ScreenWriter::Begin());
  model.SetColours(20, 1);
  model.ShowCursor(false);
  model.MoveCursor(7, 3);
  model.WriteText("bye");
  Flush(writer, model, emulator);
  emulator.Feed(writer.Finish(model));
  EXPECT_EQ(emulator.CursorRow(), 7);
  EXPECT_EQ(emulator.CursorColumn(), 6);
  EXPECT_TRUE(emulator.CursorVisible());
  // Colours are back to the defaults, and autowrap is on again: text past
  // the last column continues on the next row.
  emulator.Feed("\x1b[7;79Hxyz");
  EXPECT_EQ(emulator.At(8, 1).glyph, U'z');
  EXPECT_EQ(emulator.At(8, 1).blink, false);
  EXPECT_EQ(emulator.At(8, 1).foreground, 7);
}

}  // namespace
}  // namespace console
