#include "console/browser/browser_keys.h"

#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

// Modifiers as letters: c Ctrl, a Alt, s Shift, m Meta, g AltGr, i composing.
BrowserKeyPress Press(std::string_view key, std::string_view code, std::string_view modifiers) {
  BrowserKeyPress press{key, code};
  for (char m : modifiers) {
    switch (m) {
      case 'c': press.ctrl = true; break;
      case 'a': press.alt = true; break;
      case 's': press.shift = true; break;
      case 'm': press.meta = true; break;
      case 'g': press.altGraph = true; break;
      case 'i': press.composing = true; break;
      default: ADD_FAILURE() << "modifier " << m;
    }
  }
  return press;
}

// The answer as a word: "browser", "dropped", "break", a one-byte key's
// decimal code, or "0+" and an extended key's scan code.
std::string Describe(const BrowserKey& key) {
  switch (key.kind) {
    case BrowserKey::Kind::Browser: return "browser";
    case BrowserKey::Kind::Dropped: return "dropped";
    case BrowserKey::Kind::Break: return "break";
    case BrowserKey::Kind::Key: break;
  }
  if (key.key.size() == 2 && key.key[0] == '\0') return "0+" + std::to_string(static_cast<unsigned char>(key.key[1]));
  if (key.key.size() == 1) return std::to_string(static_cast<unsigned char>(key.key[0]));
  return "bad key string of " + std::to_string(key.key.size()) + " bytes";
}

struct KeyCase {
  std::string key;
  std::string code;
  std::string modifiers;
  std::string expected;
};

TEST(BrowserKeys, MapKeyPressesToTheTerminalsKeyStrings) {
  const std::vector<KeyCase> cases = {
      // the named keys, modifiers or not
      {"ArrowUp", "ArrowUp", "", "0+72"},
      {"ArrowDown", "ArrowDown", "", "0+80"},
      {"ArrowLeft", "ArrowLeft", "", "0+75"},
      {"ArrowRight", "ArrowRight", "s", "0+77"},
      {"Home", "Home", "", "0+71"},
      {"End", "End", "c", "0+79"},
      {"PageUp", "PageUp", "", "0+73"},
      {"PageDown", "PageDown", "", "0+81"},
      {"Insert", "Insert", "", "0+82"},
      {"Delete", "Delete", "", "0+83"},
      {"F1", "F1", "", "0+59"},
      {"F5", "F5", "", "0+63"},
      {"F10", "F10", "", "0+68"},
      {"Enter", "Enter", "", "13"},
      {"Enter", "NumpadEnter", "", "13"},
      {"Escape", "Escape", "", "27"},
      {"Backspace", "Backspace", "", "8"},
      // typed characters through code page 437
      {"a", "KeyA", "", "97"},
      {"A", "KeyA", "s", "65"},
      {" ", "Space", "", "32"},
      {"~", "Backquote", "s", "126"},
      {"\xC3\xA9", "KeyE", "", "130"},      // é
      {"\xE2\x96\x91", "KeyQ", "", "176"},  // ░
      {"\xE2\x82\xAC", "KeyE", "g", "dropped"},  // € has no code-page-437 form
      {"@", "KeyQ", "cag", "64"},                // AltGr+Q on a German layout
      // Ctrl
      {"a", "KeyA", "c", "1"},
      {"c", "KeyC", "c", "3"},
      {"C", "KeyC", "cs", "3"},
      {"j", "KeyJ", "c", "10"},
      {"z", "KeyZ", "c", "26"},
      {"\xD1\x81", "KeyC", "c", "3"},  // Cyrillic layout: the letter key's place counts
      {"[", "BracketLeft", "c", "27"},
      {"]", "BracketRight", "c", "29"},
      {"@", "Digit2", "cs", "0+3"},
      {"1", "Digit1", "c", "browser"},
      {"+", "Equal", "c", "browser"},
      // the break
      {"\\", "Backslash", "c", "break"},
      {"Cancel", "Pause", "c", "break"},
      {"Pause", "Pause", "c", "break"},
      {"\\", "Backslash", "", "92"},
      {"Pause", "Pause", "", "browser"},
      // Alt+letter: NUL and the letter key's scan code
      {"n", "KeyN", "a", "0+49"},
      {"M", "KeyM", "as", "0+50"},
      {"q", "KeyQ", "a", "0+16"},
      {"1", "Digit1", "a", "browser"},
      // kept by the browser
      {"Tab", "Tab", "", "browser"},  // the page's focus moves, as on any page
      {"Tab", "Tab", "s", "browser"},
      {"Tab", "Tab", "c", "browser"},
      {"r", "KeyR", "m", "browser"},
      {"F11", "F11", "", "browser"},
      {"F12", "F12", "", "browser"},
      {"Shift", "ShiftLeft", "s", "browser"},
      {"Dead", "BracketLeft", "", "browser"},
      {"a", "KeyA", "i", "browser"},
      {"a", "KeyA", "ca", "browser"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Describe(TranslateBrowserKey(Press(c.key, c.code, c.modifiers))), c.expected)
        << "key \"" << c.key << "\" code " << c.code << " modifiers \"" << c.modifiers << "\"";
  }
}

TEST(BrowserKeys, EveryCodePage437CharacterTypedGivesItsCode) {
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;  // the house glyph stands for DEL, which no key types
    std::string key;
    AppendUtf8Glyph(static_cast<std::uint8_t>(code), key);
    EXPECT_EQ(Describe(TranslateBrowserKey(Press(key, "", ""))), std::to_string(code)) << key;
  }
}

}  // namespace
}  // namespace console
