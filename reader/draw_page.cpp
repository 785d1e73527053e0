#include "draw_page.h"

#include <algorithm>

#include "text_memory.h"

namespace reader {
namespace {
constexpr char kRuleCharacter = static_cast<char>(196);
constexpr int kTitleColumn = 19;
constexpr std::size_t kShortRuleLength = 42;
}  // namespace

void FillRowText(std::string_view line, std::int32_t firstColumn, std::string& row) {
  const auto first = static_cast<std::size_t>(firstColumn);
  row.resize(console::kColumns);
  std::size_t shown = 0;
  // The blank extension holds nothing but blanks, so only its size matters.
  if (line.size() < first) {
    RequireTextSpace(first);
  } else {
    shown = std::min(line.size() - (first - 1), row.size());
    std::copy_n(line.data() + (first - 1), shown, row.data());
  }
  std::fill(row.begin() + static_cast<std::ptrdiff_t>(shown), row.end(), ' ');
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
    console.WriteText(state.rowText);
  }
  DrawStatusArea(console, title);
}

}  // namespace reader
