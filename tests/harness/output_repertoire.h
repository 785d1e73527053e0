#pragma once
// The bytes the console's terminal encoder composes, and a check that a
// stream holds nothing else. Used where terminal output must be proven
// clean: nothing a program writes into a cell may reach the terminal as a
// control. Written from the terminal's side, independently of the encoder.
//
// The repertoire:
//   CSI n A/B/C/D/G/L/M/K (n digits or empty), CSI [row[;column]] H,
//   CSI [top;bottom] r, CSI ?25 h/l, ?7 h/l, and ?1000 h/l and ?1006 h/l
//   (the mouse's reporting, for a program that takes pointer input), SGR with 0, 1, 5, 7, 22, 25,
//   27, 30-37, 40-47 and 90-97, and 38 or 48 followed by 5;n (n 0-255) or
//   by 2;r;g;b (each 0-255), CSI 6 n (the cursor query), CSI 2 J (a
//   notice's clear); ESC M, ESC 7, ESC 8;
//   the controls CR, LF, BS, BEL and CAN;
//   printable ASCII, and the glyphs of the character set: in UTF-8 the
//   characters that are code-page-437 glyphs, in code page 437 the bytes
//   128-255, in ASCII nothing more.
// `extra` lists further whole sequences the caller allows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"

namespace harness {

namespace repertoire_detail {

inline bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

inline bool NumberList(std::string_view text, std::size_t maxCount, bool (*allowed)(int)) {
  std::size_t count = 0;
  while (true) {
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view item = text.substr(0, end);
    if (item.empty() || item.size() > 3 || !AllDigits(item)) return false;
    if (allowed != nullptr && !allowed(std::stoi(std::string(item)))) return false;
    if (++count > maxCount) return false;
    if (end == text.size()) return true;
    text.remove_prefix(end + 1);
  }
}

inline bool SgrParameter(int value) {
  return value == 0 || value == 1 || value == 5 || value == 7 || value == 22 || value == 25 || value == 27 ||
         (value >= 30 && value <= 37) || (value >= 40 && value <= 47) || (value >= 90 && value <= 97);
}

// SGR parameters: each a known one, or 38/48 with the colour that follows.
inline bool SgrAllowed(std::string_view parameters) {
  if (!NumberList(parameters, 16, nullptr)) return false;
  std::vector<int> values;
  while (!parameters.empty()) {
    const std::size_t end = std::min(parameters.find(';'), parameters.size());
    values.push_back(std::stoi(std::string(parameters.substr(0, end))));
    parameters.remove_prefix(std::min(end + 1, parameters.size()));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] != 38 && values[i] != 48) {
      if (!SgrParameter(values[i])) return false;
      continue;
    }
    // 38;5;n or 38;2;r;g;b
    const std::size_t count = i + 1 >= values.size() ? 0 : values[i + 1] == 5 ? 1 : values[i + 1] == 2 ? 3 : 0;
    if (count == 0 || i + 1 + count >= values.size()) return false;
    for (std::size_t k = i + 2; k <= i + 1 + count; ++k) {
      if (values[k] > 255) return false;
    }
    i += 1 + count;
  }
  return true;
}

inline bool CsiAllowed(std::string_view parameters, char finalByte) {
  switch (finalByte) {
    case 'A': case 'B': case 'C': case 'D': case 'G': case 'L': case 'M': case 'K':
      return AllDigits(parameters) && parameters.size() <= 3;
    case 'H':
      return parameters.empty() || NumberList(parameters, 2, nullptr);
    case 'r':
      return parameters.empty() || NumberList(parameters, 2, nullptr);
    case 'm':
      return SgrAllowed(parameters);
    case 'h': case 'l':
      return parameters == "?25" || parameters == "?7" || parameters == "?1000" || parameters == "?1006";
    case 'n':
      return parameters == "6";
    case 'J':
      return parameters == "2";
    default:
      return false;
  }
}

inline const std::set<char32_t>& Glyphs() {
  static const std::set<char32_t> glyphs = [] {
    std::set<char32_t> all;
    for (int code = 0; code < 256; ++code) all.insert(console::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return all;
  }();
  return glyphs;
}

// Length of the UTF-8 character at the start of `bytes` when it is a glyph,
// otherwise 0.
inline std::size_t GlyphLength(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) { length = 2; value = lead & 0x1Fu; }
  else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0Fu; }
  else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07u; }
  else return 0;
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  std::string canonical;
  console::AppendUtf8(value, canonical);
  if (canonical != bytes.substr(0, length)) return 0;  // overlong
  return Glyphs().count(value) == 1 ? length : 0;
}

}  // namespace repertoire_detail

// The glyphs beyond printable ASCII a stream may carry.
enum class GlyphBytes { Utf8, Cp437, Ascii };

// Nothing when every byte of `bytes` belongs to the repertoire; otherwise a
// description of the first that does not (its offset and the bytes there).
inline std::optional<std::string> FirstForeignBytes(std::string_view bytes,
                                                   std::initializer_list<std::string_view> extra = {},
                                                   GlyphBytes glyphs = GlyphBytes::Utf8) {
  using namespace repertoire_detail;
  auto report = [&bytes](std::size_t at, std::string_view why) {
    std::string shown;
    for (std::size_t i = at; i < bytes.size() && i < at + 12; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte >= 32 && byte < 127) {
        shown.push_back(static_cast<char>(byte));
      } else {
        static const char* hex = "0123456789abcdef";
        shown += "\\x";
        shown.push_back(hex[byte >> 4]);
        shown.push_back(hex[byte & 15]);
      }
    }
    return std::string(why) + " at byte " + std::to_string(at) + ": " + shown;
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    bool matchedExtra = false;
    for (std::string_view sequence : extra) {
      if (!sequence.empty() && rest.substr(0, sequence.size()) == sequence) {
        at += sequence.size();
        matchedExtra = true;
        break;
      }
    }
    if (matchedExtra) continue;
    const auto byte = static_cast<unsigned char>(rest[0]);
    if (byte == 0x1B) {
      if (rest.size() < 2) return report(at, "cut-off escape");
      const char second = rest[1];
      if (second == 'M' || second == '7' || second == '8') {
        at += 2;
        continue;
      }
      if (second != '[') return report(at, "foreign escape");
      std::size_t end = 2;
      while (end < rest.size() && static_cast<unsigned char>(rest[end]) >= 0x20 &&
             static_cast<unsigned char>(rest[end]) <= 0x3F) {
        ++end;
      }
      if (end >= rest.size()) return report(at, "cut-off control sequence");
      if (!CsiAllowed(rest.substr(2, end - 2), rest[end])) return report(at, "foreign control sequence");
      at += end + 1;
      continue;
    }
    if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a' || byte == 0x18) {
      ++at;
      continue;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      ++at;
      continue;
    }
    if (byte >= 0x80 && glyphs == GlyphBytes::Cp437) {
      ++at;
      continue;
    }
    if (byte >= 0x80 && glyphs == GlyphBytes::Utf8) {
      const std::size_t length = GlyphLength(rest);
      if (length == 0) return report(at, "byte that is no glyph");
      at += length;
      continue;
    }
    if (byte >= 0x80) return report(at, "byte beyond ASCII");
    return report(at, "raw control");
  }
  return std::nullopt;
}

}  // namespace harness
