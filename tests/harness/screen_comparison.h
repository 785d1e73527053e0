#pragma once
// The one comparison of what the emulated terminal shows with what the
// console's model says, for every test that reads a screen back.
//
// Held to the model: every cell's glyph (code 0 shows as a blank), its PC
// colours and blink as the screen was read back (screen_reading.h), and no
// rendition the console does not use for them (underline, double width;
// bold and reverse but where the form stands for colours by them); the
// cursor shown or hidden as the model says and, while shown, at the model's
// cursor (column 80 for the model's 81). A hidden cursor may stand
// anywhere. Only the top-left 80 x 25 cells are compared.
//
// Where the form shows a bright foreground as bold (ansi8, mono), a blank
// cell's boldness is not held to the model: it cannot be seen, and an erase
// leaves blanks without it. In mono a cell must carry the terminal's default
// colours, reverse video exactly where the model's background is not
// black, and bold where its foreground is bright.
#include <functional>
#include <optional>
#include <string>

#include "console/model/screen_model.h"
#include "emulated_screen.h"

namespace harness {

struct ComparisonOptions {
  // The glyph an untouched cell still shows of the user's earlier output,
  // compared instead of the model's cell (colours are not compared there);
  // nothing: the cell is held to the model like any other.
  std::function<std::optional<char32_t>(int row, int column)> earlier;
  // Every cell carries a palette colour, not the terminal's own default.
  bool paletteColours = false;
  // The glyph a cell of each code shows; nothing: its code-page-437 glyph.
  std::function<char32_t(std::uint8_t code)> glyphOf;
};

// Empty when the screen shows the model; otherwise the first difference,
// named by its cell.
std::string ScreenDifference(const ScreenSnapshot& screen, const console::ScreenModel& model,
                             const ComparisonOptions& options = {});

}  // namespace harness
