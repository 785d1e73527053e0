/*
 * Paints the splash screen from top to bottom in separately coloured pieces, then blocks until a
 * key or pointer press. Art and box share rows 8 to 11, so the pieces there are placed by column
 * and must not overlap. The helpers only build row text; the final function does all the console
 * work.
 */
#include "connect_screen.h"

#include <string>

#include "connect_art.h"
#include "screen_piece.h"

namespace reader {
namespace {

constexpr int kArtColour = 15;  // white
constexpr int kBoxColour = 14;  // yellow
constexpr int kBackground = 5;  // magenta
constexpr int kArtColumn = 4;
constexpr int kArtTopRow = 4;

// Art rows count from 1: row 5 is element 4.
std::string_view ArtRow(int artRow) { return ConnectArt[static_cast<std::size_t>(artRow - 1)]; }

std::string BoxSideThenBlanks() { return kVerticalLine + Repeated(' ', 2); }

// Rows 12-15: │, the inside of the box (67 cells), │, 2 blanks.
std::string BoxInteriorRow(std::string_view inside) {
  // The inside may hold at most 67 characters, or the padding count goes negative. The credit row
  // uses all 67 (51 blanks plus 16), so it gets none.
  return kVerticalLine + std::string(inside) + Repeated(' ', 67 - static_cast<int>(inside.size())) +
         kVerticalLine + Repeated(' ', 2);
}

}  // namespace

void ShowConnectScreen(console::Console& console) {
  console.ClearWindow();

  for (int artRow = 1; artRow < kConnectArtBoxRow; ++artRow) {
    WritePiece(console, kArtTopRow + artRow - 1, kArtColumn, ArtRow(artRow), kArtColour, kBackground);
  }

  // Row 8: the box's top edge, with the art's fifth row set into it.
  const int edgeRow = kArtTopRow + kConnectArtBoxRow - 1;
  WritePiece(console, edgeRow, 1, kCornerTopLeft + Repeated(kHorizontalLine, 3), kBoxColour, kBackground);
  // This row's text begins at art column 2, hence the extra column: its 49 characters fill columns
  // 5 to 53, between the edge's 1 to 4 and 54 to 69.
  WritePiece(console, edgeRow, kArtColumn + 1, ArtRow(kConnectArtBoxRow), kArtColour, kBackground);
  WritePiece(console, edgeRow, 54, Repeated(kHorizontalLine, 15) + kCornerTopRight, kBoxColour, kBackground);

  // Rows 9-11: the art's last rows inside the box.
  for (int artRow = kConnectArtBoxRow + 1; artRow <= kConnectArtRowCount; ++artRow) {
    const int row = kArtTopRow + artRow - 1;
    WritePiece(console, row, 1, BoxSideThenBlanks(), kBoxColour, kBackground);
    WritePiece(console, row, kArtColumn, ArtRow(artRow), kArtColour, kBackground);
    // The leading blank takes column 68, which puts the side at 69, under the corner.
    WritePiece(console, row, 68, ' ' + BoxSideThenBlanks(), kBoxColour, kBackground);
  }

  WritePiece(console, 12, 1, BoxInteriorRow(""), kBoxColour, kBackground);
  WritePiece(console, 13, 1, BoxInteriorRow("   Get Connected To Kelvo Magazine!"), kBoxColour, kBackground);
  WritePiece(console, 14, 1, BoxInteriorRow(""), kBoxColour, kBackground);
  WritePiece(console, 15, 1, BoxInteriorRow(Repeated(' ', 51) + "Editor: Tavrick "), kBoxColour, kBackground);
  WritePiece(console, 16, 1,
             kCornerBottomLeft + Repeated(kHorizontalLine, 67) + kCornerBottomRight + Repeated(' ', 2), kBoxColour,
             kBackground);

  // Any key, or a press anywhere, goes on.
  console.WaitInput(console::pointer::kPresses);
}

}  // namespace reader
