#include "console/cp437.h"

#include <array>
#include <string_view>

namespace console {
namespace {

constexpr std::u32string_view kGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kGlyphs.size() == 256);

// Other spellings of characters the code page has (Greek letters that the
// PC drew with the same glyph, and the like).
struct Alias {
  char32_t character;
  std::uint8_t code;
};
constexpr std::array<Alias, 7> kAliases{{
    {U'β', 225}, {U'μ', 230}, {U'Ω', 234}, {U'\u2126', 234}, {U'∈', 238}, {U'ϕ', 237}, {U'∅', 237},
}};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return kGlyphs[code]; }

void AppendUtf8(char32_t c, std::string& out) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  const auto v = static_cast<unsigned>(c);
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

void AppendUtf8Glyph(std::uint8_t code, std::string& out) { AppendUtf8(kGlyphs[code], out); }

std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
  for (int code = 128; code < 256; ++code) {
    if (kGlyphs[static_cast<std::size_t>(code)] == character) return static_cast<std::uint8_t>(code);
  }
  for (const Alias& alias : kAliases) {
    if (alias.character == character) return alias.code;
  }
  return std::nullopt;
}

}  // namespace console
