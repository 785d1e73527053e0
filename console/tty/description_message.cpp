#include "console/tty/description_message.h"

#include <cstdint>
#include <utility>

namespace console {
namespace {

constexpr std::uint8_t kProfileTag = 'P';
constexpr std::uint8_t kRefusalTag = 'R';

void PutLength(std::size_t length, std::string& out) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
}

void PutText(std::string_view text, std::string& out) {
  PutLength(text.size(), out);
  out.append(text);
}

// Takes fields off the front of a message; any field that is not all there
// leaves the reader failed for good.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}

  std::optional<std::uint8_t> Byte() {
    if (rest_.empty()) return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  std::optional<std::size_t> Length() {
    if (rest_.size() < 4) return std::nullopt;
    std::size_t length = 0;
    for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<std::uint8_t>(rest_[static_cast<std::size_t>(i)]);
    rest_.remove_prefix(4);
    return length;
  }

  std::optional<std::string> Text() {
    const std::optional<std::size_t> length = Length();
    if (!length || *length > rest_.size()) return std::nullopt;
    std::string text(rest_.substr(0, *length));
    rest_.remove_prefix(*length);
    return text;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

std::optional<ColourFormKind> ColourFormOf(std::optional<std::uint8_t> value) {
  using enum ColourFormKind;
  for (const ColourFormKind kind : {Vga24, Vga256, Ansi16, Ansi8, Mono}) {
    if (value == static_cast<std::uint8_t>(kind)) return kind;
  }
  return std::nullopt;
}

std::optional<CharacterSetKind> CharacterSetOf(std::optional<std::uint8_t> value) {
  using enum CharacterSetKind;
  for (const CharacterSetKind kind : {Utf8, Cp437, Other}) {
    if (value == static_cast<std::uint8_t>(kind)) return kind;
  }
  return std::nullopt;
}

std::optional<TerminalProfile> ReadProfile(FieldReader& in) {
  TerminalProfile profile;
  const std::optional<ColourFormKind> colours = ColourFormOf(in.Byte());
  const std::optional<CharacterSetKind> characters = CharacterSetOf(in.Byte());
  std::optional<std::string> codeset = in.Text();
  const std::optional<std::size_t> keys = in.Length();
  if (!colours || !characters || !codeset || !keys) return std::nullopt;
  profile.colours = *colours;
  profile.characters = {*characters, std::move(*codeset)};
  for (std::size_t i = 0; i < *keys; ++i) {
    std::optional<std::string> bytes = in.Text();
    std::optional<std::string> key = in.Text();
    if (!bytes || !key) return std::nullopt;
    profile.keys.push_back({std::move(*bytes), std::move(*key)});
  }
  const std::optional<std::uint8_t> mouse = in.Byte();
  if (!mouse || *mouse > 1) return std::nullopt;
  profile.mouseReporting = *mouse == 1;
  return profile;
}

}  // namespace

std::string EncodeDescription(const TerminalDescription& description) {
  std::string out;
  if (const auto* refusal = std::get_if<std::string>(&description)) {
    out.push_back(static_cast<char>(kRefusalTag));
    PutText(*refusal, out);
    return out;
  }
  const TerminalProfile& profile = std::get<TerminalProfile>(description);
  out.push_back(static_cast<char>(kProfileTag));
  out.push_back(static_cast<char>(profile.colours));
  out.push_back(static_cast<char>(profile.characters.kind));
  PutText(profile.characters.codeset, out);
  PutLength(profile.keys.size(), out);
  for (const NamedKeySequence& named : profile.keys) {
    PutText(named.bytes, out);
    PutText(named.key, out);
  }
  out.push_back(profile.mouseReporting ? '\1' : '\0');
  return out;
}

std::optional<TerminalDescription> DecodeDescription(std::string_view message) {
  FieldReader in(message);
  std::optional<TerminalDescription> description;
  switch (in.Byte().value_or(0)) {
    case kRefusalTag:
      if (std::optional<std::string> refusal = in.Text()) description = std::move(*refusal);
      break;
    case kProfileTag:
      if (std::optional<TerminalProfile> profile = ReadProfile(in)) description = std::move(*profile);
      break;
    default: break;
  }
  if (!in.AtEnd()) return std::nullopt;
  return description;
}

}  // namespace console
