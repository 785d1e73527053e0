#include "draw_page.h"

#include <algorithm>
#include <cstring>

#include "text_memory.h"

namespace reader {
namespace {
constexpr char kRuleCharacter = static_cast<char>(196);
constexpr int kTitleColumn = 19;
constexpr std::size_t kShortRuleLength = 42;
}  // namespace

namespace {

// The 80 bytes at `row`: `count` of them from `text`, blanks after them, by
// sixteen bytes at a time (the last sixteen of each part may overlap the
// ones before): no byte is read beyond the text, and none written beyond
// the row.
void CopyThenBlank(const char* text, std::size_t count, char* row) {
  constexpr std::size_t kBlock = 16;
  static constexpr char kBlanks[kBlock] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (count >= kBlock) {
    for (std::size_t at = 0; at + kBlock <= count; at += kBlock) std::memcpy(row + at, text + at, kBlock);
    std::memcpy(row + count - kBlock, text + count - kBlock, kBlock);
  } else {
    for (std::size_t at = 0; at < count; ++at) row[at] = text[at];
  }
  const std::size_t blanks = console::kColumns - count;
  if (blanks >= kBlock) {
    for (std::size_t at = count; at + kBlock <= console::kColumns; at += kBlock) std::memcpy(row + at, kBlanks, kBlock);
    std::memcpy(row + console::kColumns - kBlock, kBlanks, kBlock);
  } else {
    for (std::size_t at = count; at < console::kColumns; ++at) row[at] = ' ';
  }
}

}  // namespace

void FillRowText(std::string_view line, std::int32_t firstColumn, RowText& row) {
  const auto first = static_cast<std::size_t>(firstColumn);
  std::size_t shown = 0;
  // The blank extension holds nothing but blanks, so only its size matters.
  if (line.size() < first) {
    RequireTextSpace(first);
  } else {
    shown = std::min(line.size() - (first - 1), row.size());
  }
  CopyThenBlank(line.data() + (shown > 0 ? first - 1 : 0), shown, row.data());
}

void DrawStatusArea(console::Console& console, std::string_view title) {
  console.SetColours(8, 0);
  console.MoveCursor(22, 1);
  static const std::string longRule(console::kColumns, kRuleCharacter);
  console.WriteText(longRule);
  console.SetColours(13, 0);
  console.MoveCursor(24, kTitleColumn);
  console.WriteText(title);
  console.SetColours(5, 0);
  console.MoveCursor(25, kTitleColumn);
  static const std::string shortRule(kShortRuleLength, kRuleCharacter);
  console.WriteText(shortRule);
  console.SetColours(7, 0);
}

void DrawPage(console::Console& console, ArticleReader& article, ViewerState& state, std::string_view title) {
  article.Reposition(state.lineOffsets[state.topLine]);
  for (int row = 1; row <= kArticleRows; ++row) {
    // Lines past the index (an article longer than the table) count as ended.
    const bool indexed = state.topLine + row - 1 <= state.lineCount;
    std::string_view currentLine;
    if (indexed && !article.AtArticleEnd()) currentLine = article.NextLineView();
    FillRowText(currentLine, state.firstColumn, state.rowText);
    console.MoveCursor(row, 1);
    console.ShowCursor(false);
    console.WriteText(std::string_view(state.rowText.data(), state.rowText.size()));
  }
  DrawStatusArea(console, title);
}

}  // namespace reader
