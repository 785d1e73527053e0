#pragma once
// Code page 437 glyphs: the PC's picture of every byte, and the way back from
// the Unicode characters a terminal sends.
#include <cstdint>
#include <optional>
#include <string>

namespace console {

// The Unicode glyph shown for a code-page-437 byte. Codes 1-31 and 127 are
// the PC's pictures (☺ ... ⌂); 0 shows as a blank and 255 as a no-break space.
char32_t Cp437ToUnicode(std::uint8_t code);

// Appends the UTF-8 form of the glyph for `code`.
void AppendUtf8Glyph(std::uint8_t code, std::string& out);

// The code-page-437 byte for a typed Unicode character: ASCII 32-126 as is,
// the others by the code page's upper half (128-255). Nothing for characters
// the code page lacks, and nothing for control characters.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// UTF-8 encoding of one code point.
void AppendUtf8(char32_t character, std::string& out);

}  // namespace console
