#include "console/fixed_digits.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Each row against printf's own "%0<width>u" or "%0<width>X".
TEST(FixedDigits, WritesWhatPrintfWrites) {
  const struct {
    std::uint32_t value;
    std::size_t width;
    std::uint32_t base;
  } cases[] = {
      {5, 3, 10},   {101, 3, 10},   {0, 3, 10},        {1000, 3, 10},   {0x1F3A, 4, 16},
      {0, 4, 16},   {0xBEEF, 4, 16}, {0x2A, 4, 16},     {0x12345, 4, 16}, {0xFFFFFFFF, 1, 16},
  };
  for (const auto& c : cases) {
    char expected[16];
    std::snprintf(expected, sizeof expected, c.base == 16 ? "%0*X" : "%0*u", static_cast<int>(c.width),
                  static_cast<unsigned>(c.value));
    EXPECT_EQ(console::FixedDigits(c.value, c.width, c.base), expected) << c.value << " in " << c.width;
  }
}

}  // namespace
