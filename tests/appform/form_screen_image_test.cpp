// The form picture, checked cell by cell against a picture of the form
// drawn here independently: 25 rows of characters, then 25 rows with one
// mark per cell for its attribute ("." white on black, the background;
// otherwise the attribute as a hex digit: 1 blue, 4 red, 7 light grey,
// 8 dark grey).
#include "appform/form_screen_image.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace appform {
namespace {

// Screen rows count from 1 and array entries from 0, so screen row 2, with \"Alias(s):\", is entry
// 1. Trailing blanks are written out because a blank is a stored cell like the others and is
// compared too.
constexpr std::array<std::string_view, 25> kExpectedCharacters = {
    "                                                                                ",
    "       Alias(s):                                 [ ] Programming                ",
    "      Full Name:                                 [ ] Ansi Artist                ",
    "         D.O.B.: [  /  /  ]                      [ ] Supplier                   ",
    "     Data Phone: (   )   -                       [ ] Couriering                 ",
    "    Voice Phone: (   )   -                       [ ] Site                       ",
    " Street Address:                                 [ ] Cracker                    ",
    "           City:                                 [ ] Coder                      ",
    "Postal Code/Zip:                                 [ ] PPE Programmer             ",
    "    Prov./State:                                 [ ] Writer                     ",
    "     Modem Type:                                                                ",
    "   Other Groups:                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "Are You A SySop:                                                                ",
    "       BBS Name:                                                                ",
    "          BBS #:                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
};

// The marks lie at the same row and column as the characters above. Blanks can carry a colour of
// their own: the last three cells of row 3 are blue although nothing is visible there, so a change
// to them would show up only through this table.
constexpr std::array<std::string_view, 25> kExpectedAttributes = {
    "................................................................................",
    ".......787878781.................................111178787878787................",
    "......7878478781.................................111178784787878.............111",
    ".........787878111111111111......................111178787878...................",
    ".....787847878711111111111.......................11117878787878.................",
    "44447878747878711111111111.......................11117878.......................",
    "4787878478787871.................................1.1.7878787..............111111",
    "...........78781.................................111178787......................",
    "7878784787878781.................................111178718787878787.......111111",
    "1111787878787871.................................1111787878.....................",
    ".....78787487871................................................................",
    "1117878748787871................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "7874878474878781................................................................",
    ".......787487871................................................................",
    "..........787481................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
};

// The digit branch turns '7' into 7, and the letter branch would turn 'A' into 10. Letters have to
// be upper case for that sum to hold.
int ExpectedAttribute(char mark) {
  if (mark == '.') return 15;
  return mark <= '9' ? mark - '0' : mark - 'A' + 10;
}

// Cells are stored row by row after a 6-byte header, two bytes each, character first and attribute
// second. Row 2, column 8 gives 6 + (80 + 7) * 2 = 180 for the character and 181 for the
// attribute; row 25, column 80 gives 4004 and 4005, the last bytes of the image.
std::size_t StoredOffset(int row, int column) {
  return 6 + static_cast<std::size_t>((row - 1) * 80 + (column - 1)) * 2;
}

TEST(FormScreenImage, HeaderDescribesEightyByTwentyFiveCellsOfFourThousandBytes) {
  // 6 header bytes and 80 * 25 * 2 = 4000 cell bytes. This is an assertion that ends the test
  // because the header loop below indexes the image.
  ASSERT_EQ(FormScreenImage.size(), 4006u);
  // The last pair reads low byte first: 0xA0 + 0x0F * 256 = 160 + 3840 = 4000.
  const std::array<std::uint8_t, 6> expected = {80, 0, 25, 0, 0xA0, 0x0F};  // little-endian 80, 25, 4000
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(FormScreenImage[i], expected[i]) << "header byte " << i;
}

// Walks the screen by row and column, looks up the expected pair in the two tables and compares it
// with the two stored bytes. The failure text names the cell in screen coordinates, so it can be
// found in the picture directly.
TEST(FormScreenImage, EveryStoredCellMatchesThePicture) {
  int differences = 0;
  for (int row = 1; row <= 25; ++row) {
    // Indexing a string_view is not bounds-checked, so a row typed too short has to stop the test
    // before the column loop reads past its end.
    ASSERT_EQ(kExpectedCharacters[static_cast<std::size_t>(row - 1)].size(), 80u) << "picture row " << row;
    ASSERT_EQ(kExpectedAttributes[static_cast<std::size_t>(row - 1)].size(), 80u) << "attribute row " << row;
    for (int column = 1; column <= 80; ++column) {
      const char character = kExpectedCharacters[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      const int attribute =
          ExpectedAttribute(kExpectedAttributes[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
      const std::size_t at = StoredOffset(row, column);
      // The image holds unsigned bytes while plain char may be signed, hence the cast before
      // comparing.
      if (FormScreenImage[at] != static_cast<std::uint8_t>(character) || FormScreenImage[at + 1] != attribute) {
        ADD_FAILURE() << "cell (" << row << ", " << column << "): expected '" << character << "' attribute "
                      << attribute << ", stored " << int{FormScreenImage[at]} << " attribute "
                      << int{FormScreenImage[at + 1]};
        // Ends after ten differences. An image shifted by one cell could otherwise report a large
        // part of its 2000 cells one by one.
        if (++differences == 10) return;
      }
    }
  }
}

// Two checks complement each other. The probes compare chosen cells with values written out here,
// which ties the array's order to the screen; the loop then compares the whole array with the
// stored bytes.
TEST(FormScreenImage, CellsHandedToTheScreenAreTheStoredOnesInScreenOrder) {
  const auto cells = FormScreenCells();
  struct Probe {
    int row, column;
    char character;
    int attribute;
  };
  // The picks include both ends of the screen and places where neighbouring cells differ. In row
  // 7, for instance, columns 51 and 53 have attribute 15 while columns 50 and 52 are blue.
  const Probe probes[] = {
      {1, 1, ' ', 15},  {2, 8, 'A', 7},    {2, 16, ':', 1},   {3, 80, ' ', 1},  {7, 51, ' ', 15},
      {7, 53, ' ', 15}, {9, 57, ' ', 1},   {25, 80, ' ', 15}, {4, 27, ']', 1},  {18, 15, '#', 8},
  };
  for (const Probe& probe : probes) {
    // The array has no header, so the index counts whole cells: row 4, column 27 is 3 * 80 + 26 =
    // 266.
    const auto& cell = cells[static_cast<std::size_t>((probe.row - 1) * 80 + (probe.column - 1))];
    EXPECT_EQ(cell.character, static_cast<std::uint8_t>(probe.character)) << probe.row << "," << probe.column;
    EXPECT_EQ(cell.attribute, probe.attribute) << probe.row << "," << probe.column;
  }
  for (std::size_t index = 0; index < cells.size(); ++index) {
    // Cell i lies at bytes 6 + 2i and 7 + 2i, so the last one, 1999, ends at byte 4005. The
    // assertion stops at the first mismatch, since one shift would make many later cells fail as
    // well.
    ASSERT_EQ(cells[index].character, FormScreenImage[6 + index * 2]) << "cell index " << index;
    ASSERT_EQ(cells[index].attribute, FormScreenImage[7 + index * 2]) << "cell index " << index;
  }
}

}  // namespace
}  // namespace appform
