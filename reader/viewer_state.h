#pragma once
// What the article viewer holds during one call of ViewArticle: the line
// index and the page position. Created in the call, released when it ends.
#include <array>
#include <cstdint>
#include <memory>

#include "console/screen_cell.h"

namespace reader {

inline constexpr int kArticleRows = 21;
// The text one article row is written with.
using RowText = std::array<char, console::kColumns>;
// The index holds at most this many lines; an article's lines beyond them
// are neither indexed nor shown.
inline constexpr int kMaxIndexedLines = 16384;

// One zero-filled block of 16384 32-bit starts, entries 1 to 16384. No block
// to be had is "Out of memory".
class LineOffsets {
 public:
  LineOffsets();
  std::int32_t& operator[](int line);
  std::int32_t operator[](int line) const;

 private:
  std::unique_ptr<std::int32_t[]> starts_;
};

struct ViewerState {
  LineOffsets lineOffsets;
  std::int16_t lineCount = 0;
  std::int16_t topLine = 1;
  // Grows without limit of its own; a page drawn with it beyond the text
  // memory ends the run before it could leave 16 bits.
  std::int32_t firstColumn = 1;
  bool leave = false;
  // The row made of the line last read.
  RowText rowText;
};

}  // namespace reader
