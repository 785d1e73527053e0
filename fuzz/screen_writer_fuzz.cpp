// The renderer: random model states, reached by random operations, rendered
// flush after flush into the terminal emulator, which starts out holding the
// user's earlier output. After every flush the emulator must show each cell
// the program touched exactly as the model has it (glyph, colours, blink,
// nothing else), each cell it never touched as the earlier output (moved by
// the model's scrolls), the cursor shown or hidden alike and, while shown,
// where the model has it (column 80 for 81); one bell when beeps were
// pending, nothing outside the top-left 80 x 25 changed, nothing sent again
// for a state already shown; and the bytes must hold only what the encoder
// composes. When the terminal is given back the cursor is shown at the
// model's cursor. Every colour form, in UTF-8 and in code page 437 (read
// back as such; mono by its reverse video and bold).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/output/ascii_stand_ins.h"
#include "console/output/screen_writer.h"
#include "console/output/terminal_encoder.h"
#include "fuzz_check.h"
#include "model_driver.h"
#include "tests/harness/output_repertoire.h"
#include "tests/harness/screen_comparison.h"
#include "tests/harness/terminal_emulator.h"

namespace {

using console::kColumns;
using console::kRows;

char32_t Glyph(const harness::TerminalEmulator& emulator, int row, int column) {
  return emulator.Cell(row, column).glyph;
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

void CheckScreen(const harness::TerminalEmulator& emulator, const console::ScreenModel& model,
                 const EarlierOutput& earlier) {
  harness::ComparisonOptions options;
  if (emulator.Reading().cp437Bytes) {
    options.glyphOf = [](std::uint8_t code) {
      return code < 32 || code == 127 ? static_cast<char32_t>(console::AsciiStandIn(code)) : console::Cp437ToUnicode(code);
    };
  }
  options.earlier = [&earlier](int row, int column) -> std::optional<char32_t> {
    const auto slot = static_cast<std::size_t>(console::CellIndex(row, column));
    if (!earlier.held[slot]) return std::nullopt;
    return earlier.glyph[slot];
  };
  const std::string difference = harness::ScreenDifference(emulator.Screen(), model, options);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    FUZZ_REQUIRE(false);
  }
}

void CheckBytes(std::string_view bytes, harness::GlyphBytes glyphs = harness::GlyphBytes::Utf8) {
  if (const auto foreign = harness::FirstForeignBytes(bytes, {}, glyphs)) {
    std::fprintf(stderr, "%s\n", foreign->c_str());
    FUZZ_REQUIRE(false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool wide = input.ConsumeBool();  // a terminal larger than the screen
  const auto colours = console::kColourForms[input.ConsumeIntegralInRange<std::size_t>(0, 4)];
  const bool cp437 = input.ConsumeBool();
  const console::EncoderForm form{cp437 ? &console::GlyphTable::Cp437() : &console::GlyphTable::Utf8(),
                                  &console::ColourForm::Of(colours)};
  const harness::GlyphBytes glyphs = cp437 ? harness::GlyphBytes::Cp437 : harness::GlyphBytes::Utf8;
  harness::TerminalEmulator emulator(wide ? 30 : kRows, wide ? 100 : kColumns, {colours, cp437});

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
    earlier.glyph[static_cast<std::size_t>(i)] = Glyph(emulator, i / kColumns + 1, i % kColumns + 1);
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
        outside[static_cast<std::size_t>((row - 26) * 100 + column - 1)] = Glyph(emulator, row, column);
      }
    }
  }

  fuzz::ModelDriver driver(/*flushAsOperation=*/false);
  console::ScreenWriter writer(foreign ? console::ScreenWriter::Start::Foreign : console::ScreenWriter::Start::Unknown,
                               startRow, startColumn, form);
  driver.Start(input);
  // A backend's start: the model's cursor is where the terminal's is.
  driver.PlaceStart(startRow, startColumn);
  const std::string begin = console::TerminalEncoder::Begin();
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
    CheckBytes(bytes, glyphs);
    const int bellsBefore = emulator.Bells();
    emulator.Feed(bytes);
    earlier.Replay(model);
    CheckScreen(emulator, model, earlier);
    FUZZ_REQUIRE(emulator.Bells() - bellsBefore == (model.PendingBeeps() > 0 ? 1 : 0));
    // Nothing beyond the top-left 80 x 25 moves.
    for (int row = 26; wide && row <= 30; ++row) {
      for (int column = 1; column <= 100; ++column) {
        FUZZ_REQUIRE(Glyph(emulator, row, column) == outside[static_cast<std::size_t>((row - 26) * 100 + column - 1)]);
      }
    }
    driver.Flush();
    // Rendering the same state again sends nothing.
    FUZZ_REQUIRE(writer.Render(driver.Model()).empty());
  }
  const std::string finish = writer.Finish(driver.Model());
  CheckBytes(finish);
  emulator.Feed(finish);
  FUZZ_REQUIRE(emulator.CursorVisible());
  FUZZ_REQUIRE(emulator.CursorRow() == driver.Model().CursorRow());
  FUZZ_REQUIRE(emulator.CursorColumn() == std::min(driver.Model().CursorColumn(), kColumns));
  return 0;
}
