#pragma once
// One page of the viewer: 21 article rows from TopLine, read afresh from the
// file, then the status area repainted.
#include <string>
#include <string_view>

#include "article_reader.h"
#include "console/console.h"
#include "viewer_state.h"

namespace reader {

// Into `row`, the 80 characters one article row shows of `line` from
// `firstColumn` (1-based): a line shorter than that is first blank-extended
// to exactly `firstColumn` characters, which must fit the text memory.
void FillRowText(std::string_view line, std::int32_t firstColumn, RowText& row);

// Rule in row 22, title in row 24 from column 19, short rule in row 25, and
// the colours back at 7 on 0. Touches neither cursor visibility nor window.
void DrawStatusArea(console::Console& console, std::string_view title);

void DrawPage(console::Console& console, ArticleReader& article, ViewerState& state, std::string_view title);

}  // namespace reader
