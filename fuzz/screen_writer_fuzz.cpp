// The renderer: random model states, reached by random operations, rendered
// flush after flush into a terminal emulator (libvterm) that starts out
// holding the user's earlier output. After every flush the emulator must
// show each cell the program touched exactly as the model has it (glyph,
// colours, blink, nothing else), each cell it never touched as the earlier
// output (moved by the model's scrolls), the cursor where the model has it
// (column 80 for 81) and shown or hidden alike, one bell when beeps were
// pending, nothing outside the top-left 80 x 25 changed, nothing sent again
// for a state already shown; and the bytes must hold only what the writer composes.
#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/cp437.h"
#include "console/output/screen_writer.h"
#include "fuzz_check.h"
#include "model_driver.h"
#include "writer_repertoire.h"

namespace {

using console::kColumns;
using console::kRows;

struct Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  bool cursorVisible = true;
  int bells = 0;
  int rows = 0;
  int columns = 0;

  Emulator(int rowCount, int columnCount) : rows(rowCount), columns(columnCount) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible = value->boolean != 0;
        return 1;
      };
      c.bell = [](void* user) {
        ++static_cast<Emulator*>(user)->bells;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  char32_t Glyph(int row, int column) const {
    const VTermScreenCell cell = Cell(row, column);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
    return position;
  }
};

// PC colour number of a terminal palette index 0-15: red and blue swap.
int PcColour(const VTermColor& colour) {
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  const int ansi = colour.indexed.idx;
  return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
}

// The user's earlier output: which cells still hold it and their glyphs,
// moved like the terminal moves them when the writer replays a scroll.
struct EarlierOutput {
  std::array<char32_t, console::kCellCount> glyph{};
  std::array<bool, console::kCellCount> held{};

  void Replay(const console::ScreenModel& model) {
    if (model.ScrollsOverflowed()) {
      held.fill(false);  // the writer repaints everything
      return;
    }
    for (const auto& scroll : model.PendingScrolls()) {
      for (int row = scroll.top; row <= scroll.bottom; ++row) {
        const int from = row + scroll.lines;
        for (int column = 1; column <= kColumns; ++column) {
          const auto to = static_cast<std::size_t>(console::CellIndex(row, column));
          if (from <= scroll.bottom) {
            const auto source = static_cast<std::size_t>(console::CellIndex(from, column));
            glyph[to] = glyph[source];
            held[to] = held[source];
          } else {
            held[to] = false;
          }
        }
      }
    }
  }
};

void CheckScreen(const Emulator& emulator, const console::ScreenModel& model, const EarlierOutput& earlier) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const int index = console::CellIndex(row, column);
      const auto slot = static_cast<std::size_t>(index);
      if (model.Untouched(index) && earlier.held[slot]) {
        if (emulator.Glyph(row, column) != earlier.glyph[slot]) {
          std::fprintf(stderr, "cell (%d, %d): earlier output U+%04X, terminal U+%04X\n", row, column,
                       static_cast<unsigned>(earlier.glyph[slot]), static_cast<unsigned>(emulator.Glyph(row, column)));
          FUZZ_REQUIRE(false);
        }
        continue;
      }
      const console::ScreenCell wanted = model.Cells()[slot];
      const VTermScreenCell shown = emulator.Cell(row, column);
      const char32_t glyph = shown.chars[0] == 0 ? U' ' : static_cast<char32_t>(shown.chars[0]);
      const char32_t expected = wanted.character == 0 ? U' ' : console::Cp437ToUnicode(wanted.character);
      if (glyph != expected || PcColour(shown.fg) != console::ForegroundOf(wanted.attribute) ||
          PcColour(shown.bg) != console::BackgroundOf(wanted.attribute) ||
          (shown.attrs.blink != 0) != console::BlinksIn(wanted.attribute)) {
        std::fprintf(stderr, "cell (%d, %d): model %u/%02x, terminal U+%04X fg %d bg %d blink %d\n", row, column,
                     wanted.character, wanted.attribute, static_cast<unsigned>(glyph), PcColour(shown.fg),
                     PcColour(shown.bg), shown.attrs.blink);
        FUZZ_REQUIRE(false);
      }
      FUZZ_REQUIRE(!shown.attrs.bold && !shown.attrs.underline && !shown.attrs.reverse && shown.width == 1);
    }
  }
  const VTermPos cursor = emulator.Cursor();
  FUZZ_REQUIRE(cursor.row + 1 == model.CursorRow());
  FUZZ_REQUIRE(cursor.col + 1 == std::min(model.CursorColumn(), kColumns));
  FUZZ_REQUIRE(emulator.cursorVisible == model.CursorVisible());
}

void CheckBytes(std::string_view bytes) {
  if (const auto foreign = fuzz::FirstForeignBytes(bytes)) {
    std::fprintf(stderr, "%s\n", foreign->c_str());
    FUZZ_REQUIRE(false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool wide = input.ConsumeBool();  // a terminal larger than the screen
  Emulator emulator(wide ? 30 : kRows, wide ? 100 : kColumns);

  // Earlier output: lines of letters, then the cursor somewhere.
  const bool foreign = input.ConsumeBool();
  EarlierOutput earlier;
  std::string shell;
  for (int row = 1; row <= kRows; ++row) {
    const auto letter = static_cast<char>('a' + (row - 1) % 26);
    shell += "\x1b[" + std::to_string(row) + "H" + std::string(static_cast<std::size_t>(row * 3 % 90), letter);
  }
  emulator.Feed(shell);
  for (int i = 0; i < console::kCellCount; ++i) {
    earlier.glyph[static_cast<std::size_t>(i)] = emulator.Glyph(i / kColumns + 1, i % kColumns + 1);
    earlier.held[static_cast<std::size_t>(i)] = foreign;
  }
  std::array<char32_t, 5 * 100> outside{};  // rows 26-30 of a wide terminal
  const int startRow = input.ConsumeIntegralInRange(1, kRows);
  const int startColumn = input.ConsumeIntegralInRange(1, kColumns);
  emulator.Feed("\x1b[" + std::to_string(startRow) + ";" + std::to_string(startColumn) + "H");
  if (wide) {
    emulator.Feed("\x1b[27;90Hbelow the screen\x1b[" + std::to_string(startRow) + ";" + std::to_string(startColumn) +
                  "H");
    for (int row = 26; row <= 30; ++row) {
      for (int column = 1; column <= 100; ++column) {
        outside[static_cast<std::size_t>((row - 26) * 100 + column - 1)] = emulator.Glyph(row, column);
      }
    }
  }

  fuzz::ModelDriver driver(/*flushAsOperation=*/false);
  console::ScreenWriter writer(foreign ? console::ScreenWriter::Start::Foreign : console::ScreenWriter::Start::Unknown,
                               startRow, startColumn);
  driver.Start(input);
  // A backend's start: the model's cursor is where the terminal's is.
  driver.PlaceStart(startRow, startColumn);
  const std::string begin = console::ScreenWriter::Begin();
  CheckBytes(begin);
  emulator.Feed(begin);

  while (input.remaining_bytes() > 0) {
    const int steps = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < steps && driver.Step(input); ++i) {
    }
    if (input.ConsumeIntegralInRange(0, 15) == 0) {
      writer.Invalidate();
      earlier.held.fill(false);
    }
    const console::ScreenModel& model = driver.Model();
    const std::string bytes = writer.Render(model);
    CheckBytes(bytes);
    const int bellsBefore = emulator.bells;
    emulator.Feed(bytes);
    earlier.Replay(model);
    CheckScreen(emulator, model, earlier);
    FUZZ_REQUIRE(emulator.bells - bellsBefore == (model.PendingBeeps() > 0 ? 1 : 0));
    // Nothing beyond the top-left 80 x 25 moves.
    for (int row = 26; wide && row <= 30; ++row) {
      for (int column = 1; column <= 100; ++column) {
        FUZZ_REQUIRE(emulator.Glyph(row, column) == outside[static_cast<std::size_t>((row - 26) * 100 + column - 1)]);
      }
    }
    driver.Flush();
    // Rendering the same state again sends nothing.
    FUZZ_REQUIRE(writer.Render(driver.Model()).empty());
  }
  const std::string finish = writer.Finish(driver.Model());
  CheckBytes(finish);
  emulator.Feed(finish);
  FUZZ_REQUIRE(emulator.cursorVisible);
  return 0;
}
