/*
 * Turns a screen model into the text of one SVG document, only reading the model. Elements are
 * appended in painting order, since later ones cover earlier ones: the black ground, each row's
 * backgrounds, that row's characters, and the cursor last. A character's code picks one of four
 * treatments, tried in order: block shape, box lines, blank, text. Each treatment moves the column
 * past the cells it has dealt with, which is what ends the row.
 */
#include "screen_svg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "console/cp437.h"

// The picture is built row by row: background rectangles first (neighbouring
// cells of one colour merged), then shapes for the block elements and the
// box-drawing lines, and a <text> for each run of neighbouring glyphs of one
// colour, stretched to the run's cells so any monospace font stays on the
// grid. Blanks are not drawn, so runs break at them.

namespace screen_svg {
namespace {

// Indexed by the PC colour number: 1 adds blue, 2 green, 4 red and 8 brightness, so 12 is bright
// red, #FF5555. Colour 6 breaks the pattern with a halved green, which makes it brown.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// Screen rows and columns count from 1, pixels from 0: column 1 starts at x = 0.
int Left(int column) { return (column - 1) * kCellWidth; }
int Top(int row) { return (row - 1) * kCellHeight; }

// Part of the cell a block element fills: x, y, width, height in pixels,
// and its opacity (the shades).
struct BlockShape {
  int x, y, width, height;
  double opacity;
};

// Fills `shape` and returns true for a block element; for other codes `shape` is left as it was.
bool BlockShapeOf(std::uint8_t code, BlockShape& shape) {
  switch (code) {
    case 219: shape = {0, 0, kCellWidth, kCellHeight, 1.0}; return true;   // █
    case 220: shape = {0, kCellHeight / 2, kCellWidth, kCellHeight / 2, 1.0}; return true;  // ▄
    case 223: shape = {0, 0, kCellWidth, kCellHeight / 2, 1.0}; return true;  // ▀
    // Rounded up here and down for the right half, so the two halves add up to the cell's width
    // even when it is odd.
    case 221: shape = {0, 0, (kCellWidth + 1) / 2, kCellHeight, 1.0}; return true;  // ▌
    case 222: shape = {(kCellWidth + 1) / 2, 0, kCellWidth / 2, kCellHeight, 1.0}; return true;  // ▐
    // A shade is the foreground colour laid thinly over the whole cell; the background rectangle
    // drawn earlier shows through.
    case 176: shape = {0, 0, kCellWidth, kCellHeight, 0.25}; return true;  // ░
    case 177: shape = {0, 0, kCellWidth, kCellHeight, 0.5}; return true;   // ▒
    case 178: shape = {0, 0, kCellWidth, kCellHeight, 0.75}; return true;  // ▓
    default: return false;
  }
}

// Box-drawing characters 179-218: the weight of the arm going up, down,
// left and right from the cell's centre (0 none, 1 single, 2 double).
constexpr std::array<std::string_view, 40> kBoxArms = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",  // 179-188
    "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",  // 189-198
    "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",  // 199-208
    "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",  // 209-218
};

// Also the bounds check for kBoxArms, which AppendBoxLines indexes unchecked: callers must ask
// this first.
bool IsBoxLine(std::uint8_t code) { return code >= 179 && code <= 218; }

void AppendBoxLines(std::string& out, std::uint8_t code, int row, int column, const char* colour) {
  // Code 201 is entry 22, "0202": a double arm down and a double arm right, the top left corner of
  // a double frame.
  const std::string_view arms = kBoxArms[static_cast<std::size_t>(code - 179)];
  // Divided by 2.0, not 2, so that an odd cell size keeps its half pixel and the centre is exact.
  const double cx = Left(column) + kCellWidth / 2.0;
  const double cy = Top(row) + kCellHeight / 2.0;
  const double left = Left(column), right = Left(column) + kCellWidth;
  const double top = Top(row), bottom = Top(row) + kCellHeight;
  std::string path;
  auto line = [&path](double x1, double y1, double x2, double y2) {
    char segment[96];
    std::snprintf(segment, sizeof segment, "M%g %gL%g %g", x1, y1, x2, y2);
    path += segment;
  };
  // Up, down, left, right; a double arm is two lines 2 px either side.
  const std::array<std::tuple<double, double, bool>, 4> ends = {{
      {cx, top, true}, {cx, bottom, true}, {left, cy, false}, {right, cy, false}}};
  for (std::size_t arm = 0; arm < 4; ++arm) {
    // x and y are where the arm meets the cell's edge. Arms run the full way there, so those of
    // neighbouring cells join up without a gap.
    const auto [x, y, vertical] = ends[arm];
    if (arms[arm] == '1') line(cx, cy, x, y);
    if (arms[arm] == '2') {
      for (const double offset : {-2.0, 2.0}) {
        // The two lines of a double arm are shifted across its direction: sideways for a vertical
        // arm, up and down for a horizontal one.
        if (vertical) line(cx + offset, cy, cx + offset, y);
        else line(cx, cy + offset, x, cy + offset);
      }
    }
  }
  out += "<path d=\"" + path + "\" stroke=\"" + colour + "\"/>\n";
}

// These three characters would be read as markup inside a <text> element; the rest go out as
// UTF-8. Quotes need no escape because glyphs are never put in an attribute.
void AppendEscaped(std::string& out, std::uint8_t code) {
  switch (code) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: console::AppendUtf8Glyph(code, out);
  }
}

bool IsBlank(std::uint8_t code) { return code == 0 || code == 32 || code == 255; }

// True for exactly the codes the other three treatments leave over. A text run therefore stops
// where another treatment has to take over, and it holds at least the cell it started from.
bool IsTextGlyph(std::uint8_t code) {
  BlockShape unused{};
  return !IsBlank(code) && !IsBoxLine(code) && !BlockShapeOf(code, unused);
}

}  // namespace

// The mask keeps the index inside the palette for any number: 16 wraps round to 0, black.
std::string PcColour(int colour) { return kPalette[static_cast<std::size_t>(colour & 15)]; }

std::string RenderScreenSvg(const console::ScreenModel& model) {
  const int width = console::kColumns * kCellWidth;
  const int height = console::kRows * kCellHeight;
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "\">\n";
  // With steps(1) the opacity jumps instead of fading: blinking parts show for the first half of
  // each second and are gone for the second half.
  out += "<style>text{font-family:'DejaVu Sans Mono',Menlo,Consolas,monospace;font-size:15px}"
         "path{fill:none;stroke-width:1.5;stroke-linecap:square}"
         ".blink{animation:blink 1s steps(1) infinite}@keyframes blink{50%{opacity:0}}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";

  for (int row = 1; row <= console::kRows; ++row) {
    // Backgrounds, merged into runs.
    for (int column = 1; column <= console::kColumns;) {
      const int background = console::BackgroundOf(model.Cell(row, column).attribute);
      // The first cell always matches its own background, so `end` moves on by at least one and
      // the loop cannot stall. The column limit is tested before the cell is read.
      int end = column;
      while (end <= console::kColumns && console::BackgroundOf(model.Cell(row, end).attribute) == background) ++end;
      // Black needs no rectangle, as the whole picture already starts out black.
      if (background != 0) {
        out += "<rect x=\"" + std::to_string(Left(column)) + "\" y=\"" + std::to_string(Top(row)) + "\" width=\"" +
               std::to_string((end - column) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
               "\" fill=\"" + PcColour(background) + "\"/>\n";
      }
      column = end;
    }

    // Shapes, and text in runs of neighbouring glyphs of one colour.
    for (int column = 1; column <= console::kColumns;) {
      const console::ScreenCell cell = model.Cell(row, column);
      const bool blinks = console::BlinksIn(cell.attribute);
      const std::string colour = PcColour(console::ForegroundOf(cell.attribute));
      // Shapes are wrapped in a blinking group; a text run carries the class on its own element
      // instead.
      const std::string open = blinks ? "<g class=\"blink\">" : "";
      const std::string close = blinks ? "</g>" : "";
      BlockShape shape{};
      if (BlockShapeOf(cell.character, shape)) {
        int end = column + 1;
        while (end <= console::kColumns && model.Cell(row, end) == cell) ++end;
        char rect[200];
        std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"",
                      Left(column) + shape.x, Top(row) + shape.y, shape.width + (end - column - 1) * kCellWidth,
                      shape.height, colour.c_str());
        char opacity[32] = "";
        // Solid shapes leave the attribute out; code 176 gets fill-opacity="0.25".
        if (shape.opacity < 1.0) std::snprintf(opacity, sizeof opacity, " fill-opacity=\"%.2f\"", shape.opacity);
        out += open + rect + opacity + "/>" + close + "\n";
        column = end;
      } else if (IsBoxLine(cell.character)) {
        out += open;
        AppendBoxLines(out, cell.character, row, column, colour.c_str());
        out += close + "\n";
        ++column;
      } else if (IsBlank(cell.character)) {
        ++column;
      } else {
        // The run compares whole attributes, so a change of background or blink ends it as well as
        // a change of foreground.
        int end = column;
        std::string glyphs;
        while (end <= console::kColumns && IsTextGlyph(model.Cell(row, end).character) &&
               model.Cell(row, end).attribute == cell.attribute) {
          AppendEscaped(glyphs, model.Cell(row, end).character);
          ++end;
        }
        // SVG places text by its baseline, here 12 pixels below the cell's top. The length is
        // counted in cells, not bytes: an escaped & takes five bytes in `glyphs` but one cell on
        // screen.
        out += std::string(blinks ? "<text class=\"blink\"" : "<text") + " x=\"" + std::to_string(Left(column)) +
               "\" y=\"" + std::to_string(Top(row) + 12) + "\" textLength=\"" +
               std::to_string((end - column) * kCellWidth) + "\" fill=\"" + colour + "\">" + glyphs + "</text>\n";
        column = end;
      }
    }
  }

  if (model.CursorVisible()) {
    // A cursor column beyond the last is drawn in the last one, which also keeps the cell lookup
    // below inside the row.
    const int column = std::min(model.CursorColumn(), console::kColumns);
    const int row = model.CursorRow();
    // An underline in the colour of the character it stands on, two pixels high with one pixel
    // left free beneath it.
    out += "<rect class=\"cursor\" x=\"" + std::to_string(Left(column)) + "\" y=\"" +
           std::to_string(Top(row) + kCellHeight - 3) + "\" width=\"" + std::to_string(kCellWidth) +
           "\" height=\"2\" fill=\"" + PcColour(console::ForegroundOf(model.Cell(row, column).attribute)) + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace screen_svg
