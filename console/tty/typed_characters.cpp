/*
 * Builds, once per 8-bit character set, the table from typed bytes to code-page-437 codes, so that
 * each key later costs only a lookup.
 */
#include "console/tty/typed_characters.h"

#include <string>

#include "console/charset_conversion.h"
#include "console/cp437.h"

namespace console {

TypedCharacters TypedCharacters::Cp437() {
  TypedCharacters characters;
  characters.utf8_ = false;
  for (int byte = 128; byte < 256; ++byte) characters.upperHalf_[static_cast<std::size_t>(byte - 128)] = static_cast<std::int16_t>(byte);
  return characters;
}

TypedCharacters TypedCharacters::ForCharacterSet(const char* codeset) {
  TypedCharacters characters;
  characters.utf8_ = false;
  // The zeroes a new table holds would count as codes, so bytes skipped below need -1.
  characters.upperHalf_.fill(-1);
  CharsetConversion toUtf32(codeset, "UTF-32LE");
  for (int byte = 128; byte < 256; ++byte) {
    const std::optional<std::string> converted = toUtf32.Convert(std::string(1, static_cast<char>(byte)));
    if (!converted || converted->size() != 4) continue;
    char32_t character = 0;
    // Low byte comes first, so this joins from the last: Latin-1 byte 0xE9 arrives as E9 00 00 00,
    // becomes U+00E9 and is stored as 130.
    for (int i = 3; i >= 0; --i) character = (character << 8) | static_cast<std::uint8_t>((*converted)[static_cast<std::size_t>(i)]);
    if (const std::optional<std::uint8_t> code = UnicodeToCp437(character)) {
      characters.upperHalf_[static_cast<std::size_t>(byte - 128)] = *code;
    }
  }
  return characters;
}

}  // namespace console
