#include "prose_article.h"

#include <cctype>
#include <cstdint>

// Words are drawn from a small vocabulary by a fixed linear congruential
// generator; sentences start with a capital and end with a full stop, now
// and then a comma. Each paragraph picks a margin of 50-79 columns and fills
// lines up to it; a paragraph's last line is kept only when it reaches 20
// characters, otherwise it takes words until it does.

namespace bench {
namespace {

constexpr const char* kWords[] = {
    "the",     "magazine", "reader",   "of",       "a",       "modem",   "board",   "night",   "and",
    "call",    "line",     "screen",   "issue",    "group",   "letter",  "editor",  "was",     "is",
    "in",      "to",       "with",     "we",       "they",    "our",     "from",    "every",   "first",
    "last",    "week",     "years",    "people",   "message", "upload",  "download", "file",   "disk",
    "article", "keyboard", "colour",   "text",     "story",   "members", "new",     "old",     "long",
    "short",   "fast",     "slow",     "quiet",    "that",    "this",    "when",    "after",   "before",
    "through", "about",    "under",    "server",   "number",  "sysop",   "program", "printed", "written",
    "waiting", "friends",  "weekend",  "morning",  "evening", "city",    "town",    "school",  "summer"};
constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

class Random {
 public:
  std::uint32_t Next(std::uint32_t below) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state_ >> 33) % below);
  }

 private:
  std::uint64_t state_ = 20240802;
};

class Sentences {
 public:
  explicit Sentences(Random& random) : random_(random) {}

  std::string NextWord() {
    std::string word = kWords[random_.Next(kWordCount)];
    if (wordsLeft_ == 0) {
      wordsLeft_ = 5 + static_cast<int>(random_.Next(14));
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    }
    --wordsLeft_;
    if (wordsLeft_ == 0) {
      word += '.';
    } else if (random_.Next(12) == 0) {
      word += ',';
    }
    return word;
  }

 private:
  Random& random_;
  int wordsLeft_ = 0;
};

}  // namespace

std::vector<std::string> ProseArticle(int lines) {
  Random random;
  Sentences sentences(random);
  std::vector<std::string> article;
  std::string pending = sentences.NextWord();
  while (static_cast<int>(article.size()) < lines) {
    const std::size_t margin = 50 + random.Next(30);
    const int paragraphLines = 2 + static_cast<int>(random.Next(9));
    for (int i = 0; i < paragraphLines && static_cast<int>(article.size()) < lines; ++i) {
      const bool last = i == paragraphLines - 1;
      const std::size_t target = last ? 20 + random.Next(static_cast<std::uint32_t>(margin - 20)) : margin;
      std::string line;
      for (;;) {
        const std::size_t grown = line.size() + (line.empty() ? 0 : 1) + pending.size();
        if (grown > margin || (line.size() >= 20 && grown > target)) break;
        if (!line.empty()) line += ' ';
        line += pending;
        pending = sentences.NextWord();
      }
      article.push_back(line);
    }
  }
  return article;
}

}  // namespace bench
