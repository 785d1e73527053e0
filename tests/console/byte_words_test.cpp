// The word-wide test for a byte below 32, against every byte value in every
// place of the word, among neighbours that are themselves below 32 or not.
#include "console/byte_words.h"

#include <gtest/gtest.h>

#include <array>

namespace console {
namespace {

TEST(ByteWords, FindsAByteBelow32WhateverItsPlaceAndNeighbours) {
  for (const int neighbour : {97, 32, 127, 128, 255, 31, 0}) {
    for (std::size_t place = 0; place < 8; ++place) {
      for (int value = 0; value < 256; ++value) {
        std::array<unsigned char, 8> word{};
        word.fill(static_cast<unsigned char>(neighbour));
        word[place] = static_cast<unsigned char>(value);
        EXPECT_EQ(AnyOfEightBelow32(word.data()), value < 32 || neighbour < 32)
            << "byte " << value << " in place " << place << " among " << neighbour;
      }
    }
  }
}

}  // namespace
}  // namespace console
