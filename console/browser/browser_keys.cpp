#include "console/browser/browser_keys.h"

#include <array>
#include <cstdint>
#include <optional>

#include "console/cp437.h"
#include "console/key_codes.h"

// The order of the tests matters: the break comes first (Ctrl+\ would
// otherwise be control code 28), then the keys the browser keeps, the named
// keys, Ctrl and Alt combinations, and last the typed characters, which
// include AltGr's (some systems report AltGr as Ctrl+Alt as well).

namespace console {
namespace {

using scan::kDown, scan::kEnd, scan::kF1, scan::kHome, scan::kInsert, scan::kDelete, scan::kLeft,
    scan::kPageDown, scan::kPageUp, scan::kRight, scan::kUp;

struct NamedKey {
  std::string_view name;
  int character;  // the key's character code, or 0 for an extended key
  int scanCode;
};

constexpr std::array<NamedKey, 21> kNamedKeys{{
    {"ArrowUp", 0, kUp},      {"ArrowDown", 0, kDown},     {"ArrowLeft", 0, kLeft}, {"ArrowRight", 0, kRight},
    {"Home", 0, kHome},       {"End", 0, kEnd},            {"PageUp", 0, kPageUp},  {"PageDown", 0, kPageDown},
    {"Insert", 0, kInsert},   {"Delete", 0, kDelete},      {"Enter", code::kEnter, 0},        {"Escape", code::kEsc, 0},
    {"Backspace", code::kBackspace, 0},      {"F1", 0, kF1},          {"F2", 0, kF1 + 1},
    {"F3", 0, kF1 + 2},       {"F4", 0, kF1 + 3},          {"F5", 0, kF1 + 4},      {"F6", 0, kF1 + 5},
    {"F7", 0, kF1 + 6},       {"F8", 0, kF1 + 7},
}};
constexpr std::array<NamedKey, 2> kLastFunctionKeys{{{"F9", 0, kF1 + 8}, {"F10", 0, kF1 + 9}}};

BrowserKey Key(int character) { return {BrowserKey::Kind::Key, std::string(1, static_cast<char>(character))}; }
BrowserKey Extended(int scanCode) { return {BrowserKey::Kind::Key, std::string{'\0', static_cast<char>(scanCode)}}; }
BrowserKey Browser() { return {}; }
BrowserKey Dropped() { return {BrowserKey::Kind::Dropped, {}}; }

// The one character `text` holds, or nothing when it holds more or none.
std::optional<char32_t> SingleCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte & 0x3Fu);
  }
  return value;
}

const NamedKey* FindNamedKey(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return &named;
  }
  for (const NamedKey& named : kLastFunctionKeys) {
    if (named.name == name) return &named;
  }
  return nullptr;
}

// 'a'-'z' for a key press on a letter key: the letter the layout gives, or
// the key's place for layouts whose letters are not Latin.
std::optional<char> LetterOf(const BrowserKeyPress& press) {
  if (press.key.size() == 1) {
    const char c = press.key[0];
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  }
  if (press.code.size() == 4 && press.code.substr(0, 3) == "Key") {
    const char c = press.code[3];
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  }
  return std::nullopt;
}

bool IsBreak(const BrowserKeyPress& press) {
  if (!press.ctrl) return false;
  if (press.key == "Cancel" || press.key == "Pause" || press.code == "Pause") return true;
  return !press.alt && (press.key == "\\" || press.code == "Backslash");
}

BrowserKey CtrlKey(const BrowserKeyPress& press) {
  if (const auto letter = LetterOf(press)) return Key(*letter - 'a' + 1);
  if (press.key == "@") return Extended(scan::kCtrlAt);
  if (press.key == "[") return Key(27);
  if (press.key == "]") return Key(29);
  if (press.key == "^") return Key(30);
  if (press.key == "_") return Key(31);
  return Browser();
}

}  // namespace

BrowserKey TranslateBrowserKey(const BrowserKeyPress& press) {
  if (press.composing || press.meta) return Browser();
  if (IsBreak(press)) return {BrowserKey::Kind::Break, {}};
  // Tab moves the page's focus: a key the programs use only as "any key"
  // must not shut the keyboard inside the screen.
  if (press.key == "Tab") return Browser();

  if (const NamedKey* named = FindNamedKey(press.key)) {
    return named->character != 0 ? Key(named->character) : Extended(named->scanCode);
  }

  const auto character = SingleCharacter(press.key);
  if (!press.altGraph) {
    if (press.ctrl && press.alt) return Browser();
    if (press.ctrl) return CtrlKey(press);
    if (press.alt) {
      const auto letter = LetterOf(press);
      if (!letter) return Browser();
      return Extended(scan::kLetters[static_cast<std::size_t>(*letter - 'a')]);
    }
  }

  if (!character) return Browser();  // Shift, CapsLock, F11, Dead and the like
  if (const auto code = UnicodeToCp437(*character)) return Key(*code);
  return Dropped();
}

}  // namespace console
