#include "view_article.h"

#include "article_reader.h"
#include "draw_page.h"
#include "handle_viewer_keys.h"
#include "viewer_state.h"

// The article is never held whole. One pass over the file records where each
// line truly starts (whatever its line end was, so lone-CR files and files
// with NULs page correctly); a page then repositions to its top line's start
// and reads the 21 lines that follow. The index holds 16384 lines; the rest
// of a longer article is not read.

namespace reader {
namespace {

void DrawFrame(console::Console& console, const std::string& title) {
  console.ClearWindow();
  DrawStatusArea(console, title);
  console.MoveCursor(1, 1);
  console.ShowCursor(false);
  console.SetScrollWindow(1, console::kRows);
}

void IndexLines(ArticleReader& article, ViewerState& state) {
  while (state.lineCount < kMaxIndexedLines && !article.AtArticleEnd()) {
    const std::int32_t start = article.Position();
    article.NextLineView();
    state.lineCount = static_cast<std::int16_t>(state.lineCount + 1);
    state.lineOffsets[state.lineCount] = start;
  }
}

}  // namespace

void ViewArticle(console::Console& console, const std::string& fileName, const std::string& title) {
  DrawFrame(console, title);
  ArticleReader article;
  article.OpenArticle(fileName);
  ViewerState state;
  IndexLines(article, state);
  while (!state.leave) {
    DrawPage(console, article, state, title);
    HandleViewerKeys(console, state);
  }
  article.CloseArticle();
}

}  // namespace reader
