// The block letters keep the rules of their areas: sizes, character sets,
// five letters side by side with one column between them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reader/banner_logo.h"
#include "reader/connect_art.h"

namespace {

constexpr unsigned char kBlank = 32;
constexpr unsigned char kFull = 219;
constexpr unsigned char kLowerHalf = 220;
constexpr unsigned char kUpperHalf = 223;
constexpr unsigned char kRule = 196;

// The letters as runs of columns (1-based, first and last) holding any
// letter cell in any row.
std::vector<std::pair<int, int>> LetterColumns(const std::vector<std::string>& rows, int width,
                                               unsigned char background) {
  // Sweeps the columns from left to right and opens a new pair where a letter cell follows a
  // column of background alone: cells in columns 1 to 7 and 9 to 15 give {1, 7} and {9, 15}. Rows
  // must be at least `width` long, and a letter with an empty column inside would count as two.
  std::vector<std::pair<int, int>> letters;
  bool inside = false;
  for (int column = 1; column <= width; ++column) {
    bool occupied = false;
    for (const auto& row : rows) {
      // Codes above 127 are negative where char is signed, so cells are compared as unsigned.
      occupied = occupied || static_cast<unsigned char>(row[static_cast<std::size_t>(column - 1)]) != background;
    }
    // The pair is added before back() is used, so the list is not empty there.
    if (occupied && !inside) letters.push_back({column, column});
    if (occupied) letters.back().second = column;
    inside = occupied;
  }
  return letters;
}

void ExpectFiveLettersOneColumnApart(const std::vector<std::pair<int, int>>& letters, int width) {
  // The size is asserted first because front() and back() need a letter; the assertion leaves this
  // helper, not the test that called it.
  ASSERT_EQ(letters.size(), 5u);
  EXPECT_EQ(letters.front().first, 1);
  EXPECT_EQ(letters.back().second, width);
  for (std::size_t i = 1; i < letters.size(); ++i) {
    // Plus 2 leaves one column free: after a letter ending in column 7 the next starts in 9.
    EXPECT_EQ(letters[i].first, letters[i - 1].second + 2) << "gap before letter " << i + 1;
  }
}

TEST(ConnectArt, EightRowsOf53WithTheBoxRowKeptAs49) {
  ASSERT_EQ(reader::ConnectArt.size(), 8u);
  for (std::size_t row = 0; row < 8; ++row) {
    // `row` counts from 0: the shorter row is the fifth.
    EXPECT_EQ(reader::ConnectArt[row].size(), row == 4 ? 49u : 53u) << "art row " << row + 1;
  }
}

TEST(ConnectArt, UsesFullAndLowerHalfBlocksOnlyAndStartsHalfARowDown) {
  for (std::size_t row = 0; row < reader::ConnectArt.size(); ++row) {
    const std::set<unsigned char> allowed =
        row == 0 ? std::set<unsigned char>{kBlank, kLowerHalf} : std::set<unsigned char>{kBlank, kFull, kLowerHalf};
    for (const char c : reader::ConnectArt[row]) {
      EXPECT_TRUE(allowed.count(static_cast<unsigned char>(c))) << "art row " << row + 1 << ": code "
                                                                 << int(static_cast<unsigned char>(c));
    }
  }
}

TEST(ConnectArt, SpellsFiveLettersOneBlankColumnApart) {
  std::vector<std::string> rows;
  for (std::size_t row = 0; row < reader::ConnectArt.size(); ++row) {
    std::string text(reader::ConnectArt[row]);
    // 1 + 49 + 3 gives the 53 columns that LetterColumns will index in each row, and puts the kept
    // cells back at column 2.
    if (row == 4) text = " " + text + "   ";  // art columns 1 and 51-53 are not kept
    rows.push_back(text);
  }
  ExpectFiveLettersOneColumnApart(LetterColumns(rows, 53, kBlank), 53);
}

TEST(BannerLogo, SixRowsOf34CellsOfBlocksAndRules) {
  ASSERT_EQ(reader::BannerLogo.size(), 6u);
  for (std::size_t row = 0; row < reader::BannerLogo.size(); ++row) {
    ASSERT_EQ(reader::BannerLogo[row].size(), 34u) << "logo row " << row + 1;
    const std::set<unsigned char> allowed = row == 0 ? std::set<unsigned char>{kRule, kLowerHalf}
                                                     : std::set<unsigned char>{kRule, kFull, kLowerHalf, kUpperHalf};
    for (const char c : reader::BannerLogo[row]) {
      EXPECT_TRUE(allowed.count(static_cast<unsigned char>(c))) << "logo row " << row + 1 << ": code "
                                                                 << int(static_cast<unsigned char>(c));
    }
  }
}

TEST(BannerLogo, SpellsFiveLettersAtMostSevenWideOneRuleColumnApart) {
  std::vector<std::string> rows(reader::BannerLogo.begin(), reader::BannerLogo.end());
  // Here the rule character fills the gaps, so it is the background. Of 34 columns four are gaps,
  // which leaves 30 for five letters.
  const auto letters = LetterColumns(rows, 34, kRule);
  ExpectFiveLettersOneColumnApart(letters, 34);
  for (const auto& [first, last] : letters) EXPECT_LE(last - first + 1, 7) << "letter at column " << first;
}

}  // namespace
