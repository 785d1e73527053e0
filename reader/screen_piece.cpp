/*
 * Writes a text at a given place and leaves its colours set, so consecutive pieces in the same
 * colours set them once.
 */
#include "screen_piece.h"

namespace reader {

void WritePiece(console::Console& console, int row, int column, std::string_view text, int foreground,
                int background) {
  const auto& model = console.Model();
  if (model.Foreground() != foreground || model.Background() != background) {
    console.SetColours(foreground, background);
  }
  console.MoveCursor(row, column);
  console.WriteText(text);
}

}  // namespace reader
