/*
 * Renders small console screens to SVG and searches the result for exact pieces of markup, so a
 * change in attribute order or number format fails here even if the picture looks the same. With
 * builds the screens with the cursor hidden, and the blink test shows it again on its own model.
 * Expected positions follow from 9 x 16 pixel cells, with rows and columns counted from 1.
 */
#include "screen_svg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::ScreenModel;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The colours and the position are set before the text, because writing uses whatever is current
// at that moment.
ScreenModel With(int row, int column, std::string_view text, int foreground, int background) {
  ScreenModel model;
  model.ShowCursor(false);
  model.SetColours(foreground, background);
  model.MoveCursor(row, column);
  model.WriteText(text);
  return model;
}

// PC colour numbers are not ANSI's: 1 is blue and 4 is red.
TEST(ScreenSvg, UsesThePcPalette) {
  const struct {
    int colour;
    const char* rgb;
  } cases[] = {{0, "#000000"}, {1, "#0000AA"}, {4, "#AA0000"}, {6, "#AA5500"}, {7, "#AAAAAA"},
               {8, "#555555"}, {9, "#5555FF"}, {12, "#FF5555"}, {14, "#FFFF55"}, {15, "#FFFFFF"}};
  for (const auto& c : cases) EXPECT_EQ(screen_svg::PcColour(c.colour), c.rgb) << c.colour;
}

TEST(ScreenSvg, PlacesTextAndBackgroundInTheirCells) {
  const std::string svg = screen_svg::RenderScreenSvg(With(3, 5, "Hi", 14, 1));
  // Row 3, column 5: x = 4 * 9, y = 2 * 16; two cells of blue behind.
  EXPECT_TRUE(Contains(svg, "<rect x=\"36\" y=\"32\" width=\"18\" height=\"16\" fill=\"#0000AA\"/>")) << svg;
  // The text's y is its baseline, 12 pixels below the cell's top: 32 + 12 = 44. textLength holds
  // two glyphs to 2 * 9 pixels whatever the font.
  EXPECT_TRUE(Contains(svg, "<text x=\"36\" y=\"44\" textLength=\"18\" fill=\"#FFFF55\">Hi</text>")) << svg;
}

// Blanks are not drawn: the words on either side stay in their own cells.
TEST(ScreenSvg, ABlankSplitsTheText) {
  const std::string svg = screen_svg::RenderScreenSvg(With(1, 1, "Go  on", 7, 0));
  EXPECT_TRUE(Contains(svg, "<text x=\"0\" y=\"12\" textLength=\"18\" fill=\"#AAAAAA\">Go</text>")) << svg;
  // The second word starts in column 5, after two letters and two blanks: 4 * 9 = 36.
  EXPECT_TRUE(Contains(svg, "<text x=\"36\" y=\"12\" textLength=\"18\" fill=\"#AAAAAA\">on</text>")) << svg;
}

TEST(ScreenSvg, EscapesMarkupAndWritesGlyphsAsUtf8) {
  const std::string svg = screen_svg::RenderScreenSvg(With(1, 1, "<&>\x82\x01", 7, 0));
  EXPECT_TRUE(Contains(svg, ">&lt;&amp;&gt;\u00e9\u263a</text>")) << svg;
}

TEST(ScreenSvg, DrawsBlocksAndBoxLinesAsShapes) {
  // Row 2 starts at y = 16. The two full blocks merge into one rectangle 18 wide, and the lower
  // half block starts 8 pixels further down, at 24.
  const std::string blocks = screen_svg::RenderScreenSvg(With(2, 1, "\xdb\xdb\xdc", 10, 0));
  EXPECT_TRUE(Contains(blocks, "<rect x=\"0\" y=\"16\" width=\"18\" height=\"16\" fill=\"#55FF55\"/>")) << blocks;
  EXPECT_TRUE(Contains(blocks, "<rect x=\"18\" y=\"24\" width=\"9\" height=\"8\" fill=\"#55FF55\"/>")) << blocks;
  EXPECT_FALSE(Contains(blocks, "<text")) << blocks;

  const std::string line = screen_svg::RenderScreenSvg(With(1, 1, "\xc4", 11, 0));
  // Both strokes run from the cell's middle (4.5, 8) to its side edges, so lines in adjacent cells
  // meet.
  EXPECT_TRUE(Contains(line, "<path d=\"M4.5 8L0 8M4.5 8L9 8\" stroke=\"#55FFFF\"/>")) << line;
  EXPECT_FALSE(Contains(line, "<text")) << line;
}

TEST(ScreenSvg, BlinkingCellsAnimateAndTheVisibleCursorIsDrawn) {
  // Adding 16 to a foreground makes it blink: 20 = 16 + 4, so the fill stays colour 4.
  ScreenModel model = With(1, 1, "B", 20, 0);  // 20: red, blinking
  EXPECT_TRUE(Contains(screen_svg::RenderScreenSvg(model), "<text class=\"blink\" x=\"0\" y=\"12\" textLength=\"9\" fill=\"#AA0000\">B"));
  EXPECT_FALSE(Contains(screen_svg::RenderScreenSvg(model), "class=\"cursor\""));
  model.ShowCursor(true);  // the cursor stands after the B, in column 2
  EXPECT_TRUE(Contains(screen_svg::RenderScreenSvg(model), "<rect class=\"cursor\" x=\"9\" y=\"13\""));
}

}  // namespace
