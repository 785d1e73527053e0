#pragma once
#include <string>

#include "console/console.h"

namespace reader {

// Shows one article file full-screen until Enter or Esc. The file is indexed
// once; each page is read afresh from it. Failures end the run.
void ViewArticle(console::Console& console, const std::string& fileName, const std::string& title);

}  // namespace reader
