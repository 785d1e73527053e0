#pragma once
// What a person would see on the emulated terminal at one moment: a copy of
// every cell (glyph, PC colours, blink) and of the cursor, taken from the
// terminal emulator (terminal_emulator.h) so tests can inspect it without
// holding any lock. The PC colours are read back as the colour form in use
// sends them (screen_reading.h); the colours as the terminal holds them are
// kept beside.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/output/colour_form.h"

namespace harness {

// PC colour number of an ANSI palette index 0-15 (and back: the mapping is
// its own inverse). The PC and ANSI orders swap red and blue: PC 1 blue is
// ANSI 4; 8-15 are the bright colours in both.
int PcColourFromAnsi(int ansiIndex);

// A colour as the terminal holds it.
struct TerminalColour {
  enum class Kind { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  int index = 0;  // Indexed: the palette entry 0-255
  std::uint8_t red = 0, green = 0, blue = 0;  // Rgb
};

struct EmulatedCell {
  char32_t glyph = U' ';                 // an empty cell counts as a blank
  std::optional<std::uint8_t> code = 32;  // code-page-437 code; none when the code page lacks the glyph
  int foreground = 7;                    // PC colour 0-15; -1 for a colour outside the sixteen
  int background = 0;                    // PC colour; -1 likewise
  bool defaultColours = false;           // the terminal's own default colours, not palette ones
  bool blink = false;
  // Attributes the console uses only to stand for colours (bold for bright in
  // the eight-colour and mono forms, reverse for a background in mono); tests
  // check that none is left on otherwise.
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  int width = 1;  // 2 for a double-width glyph
  TerminalColour foregroundColour;
  TerminalColour backgroundColour;
};

class ScreenSnapshot {
 public:
  ScreenSnapshot(int rows, int columns, console::ColourFormKind colours = console::ColourFormKind::Ansi16);
  // The colour form the PC colours were read back for.
  console::ColourFormKind ColourReading() const { return colours_; }
  void SetCursor(int row, int column, bool visible) {
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorVisible_ = visible;
  }

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // 1-based row and column.
  const EmulatedCell& At(int row, int column) const;
  EmulatedCell& At(int row, int column);
  // PC attribute byte of a cell; nothing when a colour is outside the sixteen
  // (or, in mono, always: there are no colours to read).
  std::optional<std::uint8_t> Attribute(int row, int column) const;

  // 1-based; the column stays on the last one after a write into it.
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  bool CursorVisible() const { return cursorVisible_; }

  // The glyphs of a whole row in UTF-8, every column included.
  std::string RowText(int row) const;
  bool RowContains(int row, std::string_view text) const;
  // The code-page-437 codes of `count` cells from `first` ('?' for a glyph
  // the code page lacks).
  std::string Codes(int row, int first, int count) const;
  // The first column of that span whose attribute is not `attribute`; 0 when
  // every cell has it.
  int FirstColumnNotIn(int row, int first, int count, std::uint8_t attribute) const;
  // The top-left 80 x 25 cells in the format of console::testing::DumpScreen:
  // 25 glyph lines, "--", 25 lines of attributes in hex ("??" for a cell
  // whose colours the PC cannot show).
  std::string Dump() const;

 private:
  int rows_;
  int columns_;
  console::ColourFormKind colours_;
  std::vector<EmulatedCell> cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
};

}  // namespace harness
