/*
 * Renders the 256 codes in turn through one FreeType face and stops at the first failure, so a
 * caller gets a complete atlas or none. Each code becomes a Unicode character, then a glyph index,
 * then a bitmap in the face's glyph slot. PlaceGlyph must copy that bitmap out before the next
 * load replaces it.
 */
#include "font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>

#include "console/cp437.h"

namespace font_atlas {
namespace {

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

std::string CodeName(int code) {
  char text[40];
  std::snprintf(text, sizeof text, "code %d (U+%04X)", code, static_cast<unsigned>(console::Cp437ToUnicode(
                                                                   static_cast<std::uint8_t>(code))));
  return text;
}

// Copies the rendered monochrome bitmap into the glyph's 16 rows.
bool PlaceGlyph(const FT_GlyphSlot slot, int ascender, std::uint8_t* rows) {
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows > 0) return false;
  const int left = slot->bitmap_left;
  // bitmap_top counts up from the baseline, cell rows count down: ascender 12 and bitmap_top 10
  // put the first bitmap row in cell row 2.
  const int top = ascender - slot->bitmap_top;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const std::uint8_t byte = bitmap.buffer[static_cast<int>(y) * bitmap.pitch + static_cast<int>(x / 8)];
      if (((byte >> (7 - x % 8)) & 1) == 0) continue;
      const int cellX = left + static_cast<int>(x);
      const int cellY = top + static_cast<int>(y);
      // Tested for set pixels only, so a bitmap's empty margin may hang over the cell's edge.
      if (cellX < 0 || cellX >= kGlyphWidth || cellY < 0 || cellY >= kGlyphHeight) return false;
      rows[cellY] = static_cast<std::uint8_t>(rows[cellY] | (0x80 >> cellX));
    }
  }
  return true;
}

}  // namespace

std::optional<Atlas> MakeAtlas(const std::string& fontPath, std::string& error) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) {
    error = "FreeType cannot start";
    return std::nullopt;
  }
  // Declared before the face so that it is destroyed after it: FT_Done_FreeType also frees open
  // faces, and closing one afterwards would free it twice.
  const Library library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), fontPath.c_str(), 0, &rawFace) != 0) {
    error = "cannot read the font " + fontPath;
    return std::nullopt;
  }
  const Face face(rawFace);
  if (FT_Set_Pixel_Sizes(face.get(), 0, kGlyphHeight) != 0) {
    error = "the font has no 16-pixel size";
    return std::nullopt;
  }
  // The metric is in 64ths of a pixel: 768 >> 6 is 12.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);

  // Zeroed because PlaceGlyph only ORs bits in.
  Atlas atlas{};
  for (int code = 0; code < kGlyphCount; ++code) {
    const FT_ULong character = console::Cp437ToUnicode(static_cast<std::uint8_t>(code));
    const FT_UInt index = FT_Get_Char_Index(face.get(), character);
    // Index 0 is the font's missing-glyph shape, which would otherwise be drawn as if it were the
    // character.
    if (index == 0) {
      error = "the font has no glyph for " + CodeName(code);
      return std::nullopt;
    }
    if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0) {
      error = "FreeType cannot render " + CodeName(code);
      return std::nullopt;
    }
    if (!PlaceGlyph(face->glyph, ascender, &atlas[static_cast<std::size_t>(code * kGlyphHeight)])) {
      error = "the glyph for " + CodeName(code) + " does not fit an 8 x 16 cell";
      return std::nullopt;
    }
  }
  return atlas;
}

}  // namespace font_atlas
