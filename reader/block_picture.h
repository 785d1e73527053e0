#pragma once
// Block-letter pictures live in the source as the glyphs they show (UTF-8),
// so a reviewer sees the letters; they become code-page-437 bytes when the
// program is compiled. A character outside the picture set, or a row longer
// than its capacity, does not compile.
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace reader {

template <std::size_t Capacity>
struct PictureRow {
  std::array<char, Capacity> bytes{};
  std::size_t size = 0;
  constexpr std::string_view View() const { return {bytes.data(), size}; }
};

// Blank, full block, lower and upper half block, horizontal line.
template <std::size_t Capacity>
consteval PictureRow<Capacity> FromPicture(std::string_view utf8) {
  constexpr std::array<std::pair<std::string_view, unsigned char>, 5> kGlyphs{{
      {" ", 32},
      {"\u2588", 219},  // █
      {"\u2584", 220},  // ▄
      {"\u2580", 223},  // ▀
      {"\u2500", 196},  // ─
  }};
  PictureRow<Capacity> row;
  for (std::size_t i = 0; i < utf8.size();) {
    bool known = false;
    for (const auto& [glyph, code] : kGlyphs) {
      if (utf8.substr(i, glyph.size()) != glyph) continue;
      if (row.size == Capacity) throw "picture row longer than its capacity";
      row.bytes[row.size++] = static_cast<char>(code);
      i += glyph.size();
      known = true;
      break;
    }
    if (!known) throw "character outside the picture set";
  }
  return row;
}

}  // namespace reader
