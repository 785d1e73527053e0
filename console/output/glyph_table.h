#pragma once
// The bytes that show each code-page-437 glyph on the terminal, one entry a
// code, worked out once for the terminal's character set:
//  - UTF-8: every glyph as its Unicode character;
//  - code page 437 itself: the codes 32-126 and 128-255 as their own bytes,
//    for a terminal that shows them as the PC did;
//  - any other set (through iconv): the glyph in that set where it has one,
//    otherwise its ASCII stand-in (ascii_stand_ins.h).
// Codes below 32 and 127 are control bytes on every terminal: they always
// take another form (their picture, or its stand-in). Whatever the table, no
// entry holds a C0 control or DEL, nor, outside code page 437, a C1 control
// (bytes 128-159 of the 8-bit sets, or U+0080-U+009F in UTF-8): a cell's byte
// reaches the terminal only as the picture of its glyph.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace console {

class GlyphTable {
 public:
  static constexpr std::size_t kMaxBytes = 4;

  // The PC's glyphs in UTF-8 (code 0 as a blank, 255 as a no-break space).
  static const GlyphTable& Utf8();
  // The codes as bytes, those below 32 and 127 as their ASCII stand-ins.
  static const GlyphTable& Cp437();
  // The glyphs in the character set iconv calls `codeset` ("ISO-8859-1",
  // "ANSI_X3.4-1968", ...); all stand-ins when iconv does not know it.
  static GlyphTable ForCharacterSet(const char* codeset);

  std::string_view Bytes(std::uint8_t code) const {
    const Entry& entry = entries_[code];
    return {entry.bytes.data(), entry.length};
  }
  std::size_t Length(std::uint8_t code) const { return entries_[code].length; }
  // Every printable ASCII character (32-126) is shown as its own byte, as in
  // most sets: a run of them costs its length and goes out as it is.
  bool PrintableAsciiAsItself() const { return oneByteAscii_ == kPrintableAscii; }
  // The glyph's bytes into `out`, which has room for kMaxBytes: all of them
  // are written, the glyph's first; how many are the glyph's.
  std::size_t CopyTo(std::uint8_t code, char* out) const {
    const Entry& entry = entries_[code];
    std::memcpy(out, entry.bytes.data(), kMaxBytes);
    return entry.length;
  }

 private:
  struct Entry {
    std::array<char, kMaxBytes> bytes{};
    std::uint8_t length = 0;
  };
  void Set(std::uint8_t code, std::string_view bytes);
  static constexpr int kPrintableAscii = 126 - 32 + 1;
  std::array<Entry, 256> entries_{};
  int oneByteAscii_ = 0;  // printable ASCII characters shown as their own byte
};

}  // namespace console
