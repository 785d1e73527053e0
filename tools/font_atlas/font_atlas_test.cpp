/*
 * Checks the atlas made from the font at VGA_FONT in two ways: chosen glyphs pixel by pixel
 * against written-out pictures, and every code for having pixels at all. Both tests read one
 * shared atlas, built on first use, and a separate test covers the error text for an unreadable
 * font. The pictures go through PixelSet, so they check its bit order together with the atlas
 * layout.
 */
#include "font_atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace font_atlas {
namespace {

const Atlas& VgaAtlas() {
  static const Atlas atlas = [] {
    std::string error;
    const auto made = MakeAtlas(VGA_FONT, error);
    if (!made) ADD_FAILURE() << error;
    // A failed build is reported once, in the test that asked first; later callers get the
    // all-zero atlas, and their own expectations then fail instead of a null value being read.
    return made.value_or(Atlas{});
  }();
  return atlas;
}

// The glyph drawn as 16 rows of '#' and '.'.
std::vector<std::string> Picture(const Atlas& atlas, int code) {
  std::vector<std::string> rows;
  for (int y = 0; y < kGlyphHeight; ++y) {
    std::string row;
    for (int x = 0; x < kGlyphWidth; ++x) row += PixelSet(atlas, code, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Repeat(const std::string& row, std::size_t times) { return std::vector<std::string>(times, row); }

std::vector<std::string> Join(std::vector<std::string> top, const std::vector<std::string>& bottom) {
  top.insert(top.end(), bottom.begin(), bottom.end());
  return top;
}

// One expected glyph: a code and its 16 rows from the top, in the form Picture returns, so the two
// compare directly.
struct GlyphCase {
  int code;
  std::vector<std::string> rows;
};

// Glyphs whose every pixel is known from the PC's character ROM: a letter
// with its place on the baseline, one with a descender, the block elements
// (whose halves the ROM splits at 7 and 9 rows) and a shade.
TEST(FontAtlas, GlyphsStandInTheirCellsAsTheVgaDrewThem) {
  const std::vector<GlyphCase> cases = {
      {'A', {"........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.",
             "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........"}},
      {'g', {"........", "........", "........", "........", "........", ".###.##.", "##..##..", "##..##..",
             "##..##..", "##..##..", "##..##..", ".#####..", "....##..", "##..##..", ".####...", "........"}},
      {219, Repeat("########", 16)},
      {223, Join(Repeat("########", 7), Repeat("........", 9))},
      {220, Join(Repeat("........", 7), Repeat("########", 9))},
      {221, Repeat("####....", 16)},
      {222, Repeat("....####", 16)},
      {176, {"...#...#", ".#...#..", "...#...#", ".#...#..", "...#...#", ".#...#..", "...#...#", ".#...#..",
             "...#...#", ".#...#..", "...#...#", ".#...#..", "...#...#", ".#...#..", "...#...#", ".#...#.."}},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(Picture(VgaAtlas(), c.code), c.rows) << "code " << c.code;
  }
}

TEST(FontAtlas, EveryCodeButTheBlanksHasPixels) {
  for (int code = 0; code < kGlyphCount; ++code) {
    bool any = false;
    // One non-zero row byte is enough: code 65 owns bytes 1040 to 1055.
    for (int y = 0; y < kGlyphHeight; ++y) any = any || VgaAtlas()[static_cast<std::size_t>(code * kGlyphHeight + y)];
    const bool blank = code == 0 || code == 32 || code == 255;
    // Checks both directions: a blank with a stray pixel fails just as an empty letter does.
    EXPECT_EQ(any, !blank) << "code " << code;
  }
}

// A failed open ends MakeAtlas before any glyph is looked up, and the message must carry the path
// unchanged.
TEST(FontAtlas, AFontThatCannotBeReadIsNamed) {
  std::string error;
  EXPECT_FALSE(MakeAtlas("/nonexistent/font.ttf", error).has_value());
  EXPECT_EQ(error, "cannot read the font /nonexistent/font.ttf");
}

}  // namespace
}  // namespace font_atlas
