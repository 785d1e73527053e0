/*
 * Builds the tables that turn a cell's code into terminal bytes. Each builder goes through all 256
 * codes and stores every glyph through Set, which also counts the printable ASCII characters shown
 * as themselves; PrintableAsciiAsItself rests on that count. The UTF-8 and code page 437 tables
 * are built at the first call and shared, while ForCharacterSet returns a new one each time.
 */
#include "console/output/glyph_table.h"

#include <string>

#include "console/charset_conversion.h"
#include "console/cp437.h"
#include "console/output/ascii_stand_ins.h"

namespace console {
namespace {

bool IsControlCode(std::uint8_t code) { return code < 32 || code == 127; }

// Bytes an 8-bit terminal might act on: C0, DEL and the C1 range.
bool HoldsControlByte(std::string_view bytes) {
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 on would be negative and pass for C0 controls without
    // this cast.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) return true;
  }
  return false;
}

}  // namespace

void GlyphTable::Set(std::uint8_t code, std::string_view bytes) {
  Entry& entry = entries_[code];
  if (code >= 32 && code <= 126) {
    const auto itself = [code](std::string_view glyph) {
      return glyph.size() == 1 && static_cast<std::uint8_t>(glyph[0]) == code;
    };
    // Adds the new glyph and takes off the old, so setting a code twice doesn't count it twice. It
    // must run before the copy below, while Bytes still gives the old entry.
    oneByteAscii_ += (itself(bytes) ? 1 : 0) - (itself(Bytes(code)) ? 1 : 0);
  }
  // At most kMaxBytes are copied, but the length is taken from `bytes` whole, so callers must pass
  // no more than that.
  bytes.copy(entry.bytes.data(), entry.bytes.size());
  entry.length = static_cast<std::uint8_t>(bytes.size());
}

const GlyphTable& GlyphTable::Utf8() {
  static const GlyphTable table = [] {
    GlyphTable utf8;
    for (int code = 0; code < 256; ++code) {
      std::string glyph;
      AppendUtf8Glyph(static_cast<std::uint8_t>(code), glyph);
      utf8.Set(static_cast<std::uint8_t>(code), glyph);
    }
    return utf8;
  }();
  return table;
}

const GlyphTable& GlyphTable::Cp437() {
  static const GlyphTable table = [] {
    GlyphTable cp437;
    for (int value = 0; value < 256; ++value) {
      const auto code = static_cast<std::uint8_t>(value);
      const char byte = IsControlCode(code) ? AsciiStandIn(code) : static_cast<char>(code);
      cp437.Set(code, std::string_view(&byte, 1));
    }
    return cp437;
  }();
  return table;
}

GlyphTable GlyphTable::ForCharacterSet(const char* codeset) {
  GlyphTable table;
  CharsetConversion fromUtf8("UTF-8", codeset);
  for (int value = 0; value < 256; ++value) {
    const auto code = static_cast<std::uint8_t>(value);
    std::string glyph;
    AppendUtf8Glyph(code, glyph);
    const std::optional<std::string> converted = fromUtf8.Convert(glyph);
    if (converted && !converted->empty() && converted->size() <= kMaxBytes && !HoldsControlByte(*converted)) {
      table.Set(code, *converted);
    } else {
      const char standIn = AsciiStandIn(code);
      table.Set(code, std::string_view(&standIn, 1));
    }
  }
  return table;
}

}  // namespace console
