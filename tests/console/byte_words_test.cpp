// The word-wide test for a byte below 32, against every byte value in every
// place of the word, among neighbours that are themselves below 32 or not;
// and the search for the first such byte in runs of every length.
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

TEST(ByteWords, FindsTheFirstByteBelow32WhereverItLiesInARunOfAnyLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t place = 0; place <= length; ++place) {
      for (const int value : {0, 9, 13, 31, 32, 127, 128, 200, 255}) {
        std::array<unsigned char, 48> bytes{};
        bytes.fill('a');
        bytes[place] = static_cast<unsigned char>(value);
        bytes[length] = 0;  // beyond the run: never to be found
        const unsigned char* found = FirstBelow32(bytes.data(), bytes.data() + length);
        const std::size_t expected = place < length && value < 32 ? place : length;
        EXPECT_EQ(static_cast<std::size_t>(found - bytes.data()), expected)
            << "byte " << value << " in place " << place << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace console
