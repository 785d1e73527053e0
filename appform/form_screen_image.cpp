// The form picture is written down as the texts that differ from the
// background (a blank in attribute 15), each with the attribute of every one
// of its cells, and the stored bytes are built from that list at compile
// time. A text whose attribute list does not match its length, or that
// overlaps another or the screen's edge, stops the build.
#include "form_screen_image.h"

#include <string_view>

namespace appform {
namespace {

constexpr std::uint8_t kBackgroundAttribute = 15;  // white on black

struct FormText {
  int row;
  int column;             // of the first character
  std::string_view text;  // code-page-437 bytes (all plain ASCII here)
  std::string_view attributes;  // one decimal number per cell, blank-separated
};

// Labels alternate light grey (7) and dark grey (8); punctuation and the
// templates are blue (1); a few blanks carry 4 or 1, invisible on black.
constexpr FormText kFormTexts[] = {
    {2, 8, "Alias(s):", "7 8 7 8 7 8 7 8 1"},
    {2, 50, "[ ] Programming", "1 1 1 1 7 8 7 8 7 8 7 8 7 8 7"},
    {3, 7, "Full Name:", "7 8 7 8 4 7 8 7 8 1"},
    {3, 50, "[ ] Ansi Artist", "1 1 1 1 7 8 7 8 4 7 8 7 8 7 8"},
    {3, 78, "   ", "1 1 1"},
    {4, 10, "D.O.B.: [  /  /  ]", "7 8 7 8 7 8 1 1 1 1 1 1 1 1 1 1 1 1"},
    {4, 50, "[ ] Supplier", "1 1 1 1 7 8 7 8 7 8 7 8"},
    {5, 6, "Data Phone: (   )   -", "7 8 7 8 4 7 8 7 8 7 1 1 1 1 1 1 1 1 1 1 1"},
    {5, 50, "[ ] Couriering", "1 1 1 1 7 8 7 8 7 8 7 8 7 8"},
    {6, 1, "    ", "4 4 4 4"},
    {6, 5, "Voice Phone: (   )   -", "7 8 7 8 7 4 7 8 7 8 7 1 1 1 1 1 1 1 1 1 1 1"},
    {6, 50, "[ ] Site", "1 1 1 1 7 8 7 8"},
    {7, 1, " ", "4"},
    {7, 2, "Street Address:", "7 8 7 8 7 8 4 7 8 7 8 7 8 7 1"},
    {7, 50, "[", "1"},  // this box's middle and the cell after it stay background
    {7, 52, "]", "1"},
    {7, 54, "Cracker", "7 8 7 8 7 8 7"},
    {7, 75, "      ", "1 1 1 1 1 1"},
    {8, 12, "City:", "7 8 7 8 1"},
    {8, 50, "[ ] Coder", "1 1 1 1 7 8 7 8 7"},
    {9, 1, "Postal Code/Zip:", "7 8 7 8 7 8 4 7 8 7 8 7 8 7 8 1"},
    {9, 50, "[ ] PPE Programmer", "1 1 1 1 7 8 7 1 8 7 8 7 8 7 8 7 8 7"},
    {9, 75, "      ", "1 1 1 1 1 1"},
    {10, 1, "    ", "1 1 1 1"},
    {10, 5, "Prov./State:", "7 8 7 8 7 8 7 8 7 8 7 1"},
    {10, 50, "[ ] Writer", "1 1 1 1 7 8 7 8 7 8"},
    {11, 6, "Modem Type:", "7 8 7 8 7 4 8 7 8 7 1"},
    {12, 1, "   ", "1 1 1"},
    {12, 4, "Other Groups:", "7 8 7 8 7 4 8 7 8 7 8 7 1"},
    {16, 1, "Are You A SySop:", "7 8 7 4 8 7 8 4 7 4 8 7 8 7 8 1"},
    {17, 8, "BBS Name:", "7 8 7 4 8 7 8 7 1"},
    {18, 11, "BBS #:", "7 8 7 4 8 1"},
};

// Failing calls in a constant expression are compile errors.
void BadFormText() {}

constexpr void PutLittleEndian16(std::array<std::uint8_t, kFormImageSize>& image, std::size_t offset, unsigned value) {
  image[offset] = static_cast<std::uint8_t>(value & 0xFFu);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr std::array<std::uint8_t, kFormImageSize> BuildFormScreenImage() {
  std::array<std::uint8_t, kFormImageSize> image{};
  PutLittleEndian16(image, 0, console::kColumns);
  PutLittleEndian16(image, 2, console::kRows);
  PutLittleEndian16(image, 4, kFormCellDataSize);

  std::array<bool, console::kCellCount> listed{};
  for (int index = 0; index < console::kCellCount; ++index) {
    const std::size_t at = kFormHeaderSize + static_cast<std::size_t>(index) * 2;
    image[at] = ' ';
    image[at + 1] = kBackgroundAttribute;
  }
  for (const FormText& entry : kFormTexts) {
    std::size_t next = 0;  // position in the attribute list
    for (std::size_t i = 0; i < entry.text.size(); ++i) {
      while (next < entry.attributes.size() && entry.attributes[next] == ' ') ++next;
      unsigned attribute = 0;
      bool anyDigit = false;
      while (next < entry.attributes.size() && entry.attributes[next] != ' ') {
        const char digit = entry.attributes[next++];
        if (digit < '0' || digit > '9') BadFormText();
        attribute = attribute * 10 + static_cast<unsigned>(digit - '0');
        anyDigit = true;
      }
      if (!anyDigit || attribute > 255) BadFormText();  // fewer attributes than characters

      const int column = entry.column + static_cast<int>(i);
      if (entry.row < 1 || entry.row > console::kRows || column < 1 || column > console::kColumns) BadFormText();
      const int index = console::CellIndex(entry.row, column);
      if (listed[static_cast<std::size_t>(index)]) BadFormText();  // overlapping texts
      listed[static_cast<std::size_t>(index)] = true;
      const std::size_t at = kFormHeaderSize + static_cast<std::size_t>(index) * 2;
      image[at] = static_cast<std::uint8_t>(entry.text[i]);
      image[at + 1] = static_cast<std::uint8_t>(attribute);
    }
    while (next < entry.attributes.size() && entry.attributes[next] == ' ') ++next;
    if (next != entry.attributes.size()) BadFormText();  // more attributes than characters
  }
  return image;
}

constexpr std::array<std::uint8_t, kFormImageSize> kBuiltImage = BuildFormScreenImage();

}  // namespace

const std::array<std::uint8_t, kFormImageSize> FormScreenImage = kBuiltImage;

std::array<console::ScreenCell, console::kCellCount> FormScreenCells() {
  std::array<console::ScreenCell, console::kCellCount> cells{};
  for (std::size_t index = 0; index < cells.size(); ++index) {
    cells[index].character = FormScreenImage[kFormHeaderSize + index * 2];
    cells[index].attribute = FormScreenImage[kFormHeaderSize + index * 2 + 1];
  }
  return cells;
}

}  // namespace appform
