#pragma once
// The bytes that show each code-page-437 glyph on the terminal, one entry a
// code, worked out once. Today's table is UTF-8; a terminal with another
// character set gets a table of its own. Whatever the table, no entry holds
// a control byte (C0, DEL or a C1 control in UTF-8): a cell's byte reaches
// the terminal only as the picture of its glyph.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

class GlyphTable {
 public:
  static constexpr std::size_t kMaxBytes = 4;

  // The PC's glyphs in UTF-8 (code 0 as a blank, 255 as a no-break space).
  static const GlyphTable& Utf8();

  std::string_view Bytes(std::uint8_t code) const {
    const Entry& entry = entries_[code];
    return {entry.bytes.data(), entry.length};
  }
  std::size_t Length(std::uint8_t code) const { return entries_[code].length; }

 private:
  struct Entry {
    std::array<char, kMaxBytes> bytes{};
    std::uint8_t length = 0;
  };
  std::array<Entry, 256> entries_{};
};

}  // namespace console
