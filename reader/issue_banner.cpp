#include "issue_banner.h"

#include <string>

#include "banner_logo.h"
#include "screen_piece.h"

namespace reader {
namespace {

constexpr int kRuleColour = 11;    // light cyan
constexpr int kLetterColour = 10;  // light green
constexpr int kMagazineColour = 8; // dark grey
constexpr int kNumberColour = 12;  // light red
constexpr int kBackground = 0;

void Rule(console::Console& console, int row, int column, int length) {
  WritePiece(console, row, column, Repeated(kHorizontalLine, length), kRuleColour, kBackground);
}

// A logo row goes out as alternating runs: letter cells in green, the rule
// cells between them in cyan, each run placed at its own first column.
void LogoRow(console::Console& console, int row, std::string_view cells) {
  std::size_t start = 0;
  while (start < cells.size()) {
    const bool rule = cells[start] == kHorizontalLine;
    std::size_t end = start;
    while (end < cells.size() && (cells[end] == kHorizontalLine) == rule) ++end;
    WritePiece(console, row, kBannerLogoLeftColumn + static_cast<int>(start), cells.substr(start, end - start),
               rule ? kRuleColour : kLetterColour, kBackground);
    start = end;
  }
}

}  // namespace

void DrawIssueBanner(console::Console& console, std::string_view issueText) {
  console.SetColours(7, 0);
  console.ClearWindow();
  console.SetColours(kRuleColour, kBackground);

  Rule(console, 1, 1, 80);
  for (int logoRow = 1; logoRow <= kBannerLogoRowCount; ++logoRow) {
    const int row = kBannerLogoTopRow + logoRow - 1;
    Rule(console, row, 1, 20);
    LogoRow(console, row, BannerLogo[static_cast<std::size_t>(logoRow - 1)]);
    Rule(console, row, kBannerLogoLeftColumn + kBannerLogoWidth, 26);
  }
  Rule(console, 8, 1, 80);

  // Row 9: columns 65 and 78 are left unwritten around the issue number.
  Rule(console, 9, 1, 32);
  WritePiece(console, 9, 33, " MAGAZiNE ", kMagazineColour, kBackground);
  Rule(console, 9, 43, 22);
  WritePiece(console, 9, 66, "Number: #" + std::string(issueText), kNumberColour, kBackground);
  Rule(console, 9, 79, 2);

  Rule(console, 10, 1, 80);
}

}  // namespace reader
