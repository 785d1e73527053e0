#include "emulated_screen.h"

#include <vterm.h>

#include <cstdio>
#include <stdexcept>

#include "console/cp437.h"

namespace harness {
namespace {

// Glyph back to its code, by a table over the Basic Multilingual Plane
// (where every code-page-437 glyph lies); -1 where the code page has none.
// The blank goes to 32 rather than to code 0, which shows the same.
class GlyphCodes {
 public:
  GlyphCodes() : codes_(0x10000, -1) {
    for (int code = 255; code >= 1; --code) {
      codes_[console::Cp437ToUnicode(static_cast<std::uint8_t>(code))] = static_cast<std::int16_t>(code);
    }
  }
  std::optional<std::uint8_t> Find(char32_t glyph) const {
    if (glyph >= codes_.size() || codes_[glyph] < 0) return std::nullopt;
    return static_cast<std::uint8_t>(codes_[glyph]);
  }

 private:
  std::vector<std::int16_t> codes_;
};

// PC colour of an emulator colour, `fallback` for the terminal's default.
int PcColourOf(const VTermColor& colour, bool isDefault, int fallback) {
  if (isDefault) return fallback;
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  return PcColourFromAnsi(colour.indexed.idx);
}

}  // namespace

int PcColourFromAnsi(int ansiIndex) {
  const int red = (ansiIndex & 1) << 2;
  const int blue = (ansiIndex & 4) >> 2;
  return (ansiIndex & ~5) | red | blue;
}

ScreenSnapshot::ScreenSnapshot(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

ScreenSnapshot ScreenSnapshot::Capture(const VTerm* terminal, bool cursorVisible) {
  int rows = 0;
  int columns = 0;
  vterm_get_size(terminal, &rows, &columns);
  // The emulator's accessors take non-const pointers but only read.
  auto* vt = const_cast<VTerm*>(terminal);
  const VTermScreen* screen = vterm_obtain_screen(vt);
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  VTermScreenCell cell{};
  ScreenSnapshot snapshot(rows, columns);
  static const GlyphCodes codes;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      EmulatedCell& out = snapshot.At(row + 1, column + 1);
      out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      out.code = codes.Find(out.glyph);
      out.foreground = PcColourOf(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), 7);
      out.background = PcColourOf(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), 0);
      out.blink = cell.attrs.blink != 0;
      out.bold = cell.attrs.bold != 0;
      out.reverse = cell.attrs.reverse != 0;
      out.underline = cell.attrs.underline != 0;
      out.width = cell.width;
    }
  }
  snapshot.cursorRow_ = cursor.row + 1;
  snapshot.cursorColumn_ = cursor.col + 1;
  snapshot.cursorVisible_ = cursorVisible;
  return snapshot;
}

const EmulatedCell& ScreenSnapshot::At(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " + std::to_string(column));
  }
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

EmulatedCell& ScreenSnapshot::At(int row, int column) {
  return const_cast<EmulatedCell&>(static_cast<const ScreenSnapshot&>(*this).At(row, column));
}

std::optional<std::uint8_t> ScreenSnapshot::Attribute(int row, int column) const {
  const EmulatedCell& cell = At(row, column);
  if (cell.foreground < 0 || cell.foreground > 15 || cell.background < 0 || cell.background > 7) return std::nullopt;
  return static_cast<std::uint8_t>(cell.background * 16 + cell.foreground + (cell.blink ? 128 : 0));
}

std::string ScreenSnapshot::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) console::AppendUtf8(At(row, column).glyph, text);
  return text;
}

bool ScreenSnapshot::RowContains(int row, std::string_view text) const {
  return RowText(row).find(text) != std::string::npos;
}

std::string ScreenSnapshot::Dump() const {
  constexpr int kDumpRows = 25;
  constexpr int kDumpColumns = 80;
  if (rows_ < kDumpRows || columns_ < kDumpColumns) throw std::logic_error("screen smaller than 80 x 25");
  std::string glyphs;
  std::string attributes;
  char hex[3];
  for (int row = 1; row <= kDumpRows; ++row) {
    for (int column = 1; column <= kDumpColumns; ++column) {
      console::AppendUtf8(At(row, column).glyph, glyphs);
      const auto attribute = Attribute(row, column);
      if (attribute) {
        std::snprintf(hex, sizeof hex, "%02X", *attribute);
        attributes += hex;
      } else {
        attributes += "??";
      }
    }
    glyphs += "\n";
    attributes += "\n";
  }
  return glyphs + "--\n" + attributes;
}

std::string ScreenSnapshot::Codes(int row, int first, int count) const {
  std::string text;
  for (int column = first; column < first + count; ++column) {
    const auto code = At(row, column).code;
    text.push_back(code ? static_cast<char>(*code) : '?');
  }
  return text;
}

int ScreenSnapshot::FirstColumnNotIn(int row, int first, int count, std::uint8_t attribute) const {
  for (int column = first; column < first + count; ++column) {
    if (Attribute(row, column) != attribute) return column;
  }
  return 0;
}

}  // namespace harness
