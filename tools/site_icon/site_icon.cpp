/*
 * Draws the icon by working backwards: for each pixel of the square it finds the font pixel that
 * covers it and takes that one's colour. Picture::At reads back the packed RGB bytes that MakeIcon
 * writes, so both must keep the same index formula and byte order.
 */
#include "tools/site_icon/site_icon.h"

namespace site_icon {

std::uint32_t Picture::At(int x, int y) const {
  const auto at = static_cast<std::size_t>((y * size + x) * 3);
  return (static_cast<std::uint32_t>(rgb[at]) << 16) | (static_cast<std::uint32_t>(rgb[at + 1]) << 8) | rgb[at + 2];
}

Picture MakeIcon(const font_atlas::Atlas& atlas, int size) {
  constexpr int kWidth = font_atlas::kGlyphWidth * static_cast<int>(kLetters.size());
  constexpr int kHeight = font_atlas::kGlyphHeight;
  // Rounds down to whole pixels; the remainder widens the margins. For size 100: (100 - 24) / 16 =
  // 4, and left is (100 - 64) / 2 = 18.
  const int scale = (size - 2 * (size / 8)) / kWidth;
  const int left = (size - kWidth * scale) / 2;
  const int top = (size - kHeight * scale) / 2;
  Picture picture{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 3))};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int px = (x - left) / scale;
      const int py = (y - top) / scale;
      // Division rounds towards zero, so pixels just left of or above the letters also give 0;
      // comparing x and y themselves keeps them out.
      const bool inside = x >= left && y >= top && px < kWidth && py < kHeight;
      const int code = inside ? static_cast<unsigned char>(kLetters[static_cast<std::size_t>(px / font_atlas::kGlyphWidth)]) : 0;
      const bool set = inside && font_atlas::PixelSet(atlas, code, px % font_atlas::kGlyphWidth, py);
      const std::uint32_t colour = set ? kForeground : kBackground;
      const auto at = static_cast<std::size_t>((y * size + x) * 3);
      picture.rgb[at] = static_cast<std::uint8_t>(colour >> 16);
      picture.rgb[at + 1] = static_cast<std::uint8_t>(colour >> 8);
      picture.rgb[at + 2] = static_cast<std::uint8_t>(colour);
    }
  }
  return picture;
}

}  // namespace site_icon
