#pragma once
// A deterministic article of prose for benchmarks: sentences of common
// words, filled into lines of 20-79 characters the way a writer's editor
// would wrap paragraphs at varying margins.
#include <string>
#include <vector>

namespace bench {

// `lines` lines, each 20-79 characters, without line ends; the same on
// every run.
std::vector<std::string> ProseArticle(int lines);

}  // namespace bench
