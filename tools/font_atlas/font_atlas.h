#pragma once
// The PC's 8 x 16 text-mode font as a bitmap atlas, made from an outline font
// that draws it pixel for pixel (a "pixel font"): each of the 256 codes of
// code page 437 is looked up by its Unicode character, rendered by FreeType
// in monochrome at 16 pixels, and placed in its 8 x 16 cell by the glyph's
// own offsets from the font's ascender. Nothing is smoothed or scaled, so
// the atlas holds exactly the bits the font's outlines cover.
//
// Atlas layout: 256 glyphs in code order, 16 bytes each, one byte per pixel
// row from the top, the leftmost pixel in the byte's highest bit.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace font_atlas {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kGlyphCount = 256;
using Atlas = std::array<std::uint8_t, kGlyphCount * kGlyphHeight>;

// The atlas from the font file at `fontPath`, or nothing with `error` set
// (the file cannot be read, a code's character has no glyph, or a glyph does
// not fit its cell).
std::optional<Atlas> MakeAtlas(const std::string& fontPath, std::string& error);

// Whether pixel (x, y) of `code`'s glyph is set; x 0-7 from the left, y 0-15
// from the top.
inline bool PixelSet(const Atlas& atlas, int code, int x, int y) {
  return (atlas[static_cast<std::size_t>(code * kGlyphHeight + y)] >> (7 - x)) & 1;
}

}  // namespace font_atlas
