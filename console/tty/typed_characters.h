#pragma once
// How the terminal sends the typed characters beyond ASCII, and the
// code-page-437 code each one becomes:
//  - UTF-8: each character decoded, then looked up in the code page;
//  - code page 437 itself: each byte 128-255 is its own code;
//  - another 8-bit set (through iconv): each byte 128-255 the character it
//    is in that set, then looked up in the code page; bytes that are no
//    character on their own there (C1 controls, the lead bytes of a
//    multi-byte set) are dropped.
// A character the code page lacks gives no key.
#include <array>
#include <cstdint>
#include <optional>

namespace console {

class TypedCharacters {
 public:
  static TypedCharacters Utf8() { return TypedCharacters(); }
  static TypedCharacters Cp437();
  // The set iconv calls `codeset`; nothing typed beyond ASCII counts when
  // iconv does not know it.
  static TypedCharacters ForCharacterSet(const char* codeset);

  bool IsUtf8() const { return utf8_; }
  // The code of byte 128-255 in an 8-bit set; nothing when it gives no key.
  std::optional<std::uint8_t> CodeOf(std::uint8_t byte) const {
    const std::int16_t code = upperHalf_[static_cast<std::size_t>(byte & 0x7F)];
    if (code < 0) return std::nullopt;
    return static_cast<std::uint8_t>(code);
  }

 private:
  TypedCharacters() = default;
  bool utf8_ = true;
  std::array<std::int16_t, 128> upperHalf_{};  // by byte - 128; -1: no key
};

}  // namespace console
