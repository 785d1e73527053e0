/*
 * Walks the 80 x 25 cells row by row and reports the first one that does not match, naming the
 * cell, what was wanted and what the terminal shows. A cell takes one of two routes: earlier
 * output is compared by glyph alone, everything else by glyph and then by colours and renditions
 * in LooksAsWanted. The cursor is looked at only after the last cell, so a cursor message means
 * that the cells agree.
 */
#include "screen_comparison.h"

#include <algorithm>

#include "console/cp437.h"

namespace harness {
namespace {

std::string Glyph(char32_t glyph) {
  std::string text;
  console::AppendUtf8(glyph, text);
  return text;
}

std::string Where(int row, int column) {
  return "cell (" + std::to_string(row) + ", " + std::to_string(column) + ")";
}

std::string Seen(const EmulatedCell& cell) {
  std::string text = "terminal '" + Glyph(cell.glyph) + "' fg " + std::to_string(cell.foreground) + " bg " +
                     std::to_string(cell.background);
  if (cell.defaultColours) text += " (default colours)";
  if (cell.blink) text += " blink";
  if (cell.bold) text += " bold";
  if (cell.reverse) text += " reverse";
  if (cell.underline) text += " underline";
  if (cell.width != 1) text += " width " + std::to_string(cell.width);
  return text;
}

// These two forms have no separate colours for bright foregrounds, so bold carries information
// there; in the others it is a stray rendition.
bool BoldStandsForBright(console::ColourFormKind form) {
  return form == console::ColourFormKind::Ansi8 || form == console::ColourFormKind::Mono;
}

// The cell's renditions and colours as the model's cell wants them, the glyph aside.
bool LooksAsWanted(const ScreenSnapshot& screen, int row, int column, console::ScreenCell wanted,
                   const ComparisonOptions& options) {
  const EmulatedCell& cell = screen.At(row, column);
  const console::ColourFormKind form = screen.ColourReading();
  // Code 0 draws as a blank too, so both codes count, but only when the terminal really shows a
  // space.
  const bool blank = cell.glyph == U' ' && (wanted.character == 32 || wanted.character == 0);
  const bool brightUnseen = blank && BoldStandsForBright(form);
  if (cell.underline || cell.width != 1 || cell.blink != console::BlinksIn(wanted.attribute)) return false;
  if (form == console::ColourFormKind::Mono) {
    const bool bright = console::ForegroundOf(wanted.attribute) >= 8;
    return cell.foregroundColour.kind == TerminalColour::Kind::Default &&
           cell.backgroundColour.kind == TerminalColour::Kind::Default &&
           cell.reverse == (console::BackgroundOf(wanted.attribute) != 0) && (brightUnseen || cell.bold == bright);
  }
  if (cell.reverse || (cell.bold && !BoldStandsForBright(form))) return false;
  if (options.paletteColours && cell.defaultColours) return false;
  const std::optional<std::uint8_t> seen = screen.Attribute(row, column);
  if (!seen) return false;
  // Bit 3 is the bright foreground. For a blank in ansi8 a wanted 0x1F and a seen 0x17 both mask
  // to 0x17 and match; otherwise the mask is 0 and the whole attribute counts.
  const std::uint8_t ignored = brightUnseen ? 0x08 : 0x00;
  return (*seen & ~ignored) == (wanted.attribute & ~ignored);
}

}  // namespace

std::string ScreenDifference(const ScreenSnapshot& screen, const console::ScreenModel& model,
                             const ComparisonOptions& options) {
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const EmulatedCell& cell = screen.At(row, column);
      const console::ScreenCell wanted = model.Cell(row, column);
      const bool untouched = model.Untouched(console::CellIndex(row, column));
      // The callback is asked only about untouched cells; once the program has written a cell, the
      // model decides, whatever lay there before.
      const std::optional<char32_t> earlier =
          untouched && options.earlier ? options.earlier(row, column) : std::optional<char32_t>();
      if (earlier) {
        if (cell.glyph != *earlier) {
          return Where(row, column) + ": earlier output '" + Glyph(*earlier) + "', " + Seen(cell);
        }
        continue;
      }
      const char32_t glyph =
          options.glyphOf ? options.glyphOf(wanted.character) : console::Cp437ToUnicode(wanted.character);
      const bool same = cell.glyph == glyph &&
                        LooksAsWanted(screen, row, column, wanted, options);
      if (!same) {
        return Where(row, column) + ": model " + std::to_string(wanted.character) + "/" +
               std::to_string(wanted.attribute) + (untouched ? " untouched" : "") + ", " + Seen(cell);
      }
    }
  }
  if (screen.CursorVisible() != model.CursorVisible()) {
    return std::string("cursor ") + (screen.CursorVisible() ? "shown" : "hidden") + ", the model's " +
           (model.CursorVisible() ? "shown" : "hidden");
  }
  // The terminal's cursor stays at 80 where the model says 81, so the model's column is capped;
  // rows are compared as they are.
  const int column = std::min(model.CursorColumn(), console::kColumns);
  if (model.CursorVisible() && (screen.CursorRow() != model.CursorRow() || screen.CursorColumn() != column)) {
    return "cursor at (" + std::to_string(screen.CursorRow()) + ", " + std::to_string(screen.CursorColumn()) +
           "), the model's at (" + std::to_string(model.CursorRow()) + ", " + std::to_string(model.CursorColumn()) + ")";
  }
  return {};
}

}  // namespace harness
