#include "tools/site_icon/site_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace site_icon {
namespace {

// An atlas whose only pixels are K's top-left and M's bottom-right: where
// they land shows the letters' place and each pixel's size in the icon.
font_atlas::Atlas TwoPixels() {
  font_atlas::Atlas atlas{};
  atlas['K' * font_atlas::kGlyphHeight] = 0x80;
  atlas['M' * font_atlas::kGlyphHeight + 15] = 0x01;
  return atlas;
}

struct IconCase {
  int size;
  int scale;  // icon pixels per font pixel
  int left;   // where the letters begin
  int top;
};

TEST(SiteIcon, TheLettersAreWholePixelSquaresCentredWithAMargin) {
  const std::vector<IconCase> cases = {
      {192, 9, 24, 24},
      {512, 24, 64, 64},
      {100, 4, 18, 18},
  };
  for (const IconCase& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    const Picture icon = MakeIcon(TwoPixels(), c.size);
    ASSERT_EQ(icon.rgb.size(), static_cast<std::size_t>(c.size * c.size * 3));
    const int right = c.left + 15 * c.scale;  // M's last pixel column begins here
    const int bottom = c.top + 15 * c.scale;
    int yellow = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const bool inK = x >= c.left && x < c.left + c.scale && y >= c.top && y < c.top + c.scale;
        const bool inM = x >= right && x < right + c.scale && y >= bottom && y < bottom + c.scale;
        const std::uint32_t expected = inK || inM ? kForeground : kBackground;
        if (icon.At(x, y) != expected) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << icon.At(x, y);
          return;
        }
        yellow += inK || inM;
      }
    }
    EXPECT_EQ(yellow, 2 * c.scale * c.scale);
    EXPECT_GE(c.left, c.size / 8);
    EXPECT_GE(c.size - (c.left + 16 * c.scale), c.size / 8);
  }
}

}  // namespace
}  // namespace site_icon
