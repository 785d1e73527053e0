#include "console/output/glyph_table.h"

#include <string>

#include "console/cp437.h"

namespace console {

const GlyphTable& GlyphTable::Utf8() {
  static const GlyphTable table = [] {
    GlyphTable utf8;
    for (std::size_t code = 0; code < utf8.entries_.size(); ++code) {
      std::string glyph;
      AppendUtf8Glyph(static_cast<std::uint8_t>(code), glyph);
      Entry& entry = utf8.entries_[code];
      glyph.copy(entry.bytes.data(), entry.bytes.size());
      entry.length = static_cast<std::uint8_t>(glyph.size());
    }
    return utf8;
  }();
  return table;
}

}  // namespace console
