#pragma once
// Turns a browser's key press into the PC's key string, as the terminal's
// key decoder does for the bytes a terminal sends. Pure: the page hands
// over the event's fields and acts on the answer.
//
// The browser names its keys (KeyboardEvent.key: "ArrowUp", "F5", "é") and
// their places on the keyboard (KeyboardEvent.code: "KeyQ"). Named keys give
// their scan codes whatever modifiers are held (as the terminal maps modified
// cursor keys to the base key); Ctrl+letter gives 1-26, Ctrl+[ ] ^ _ give
// 27 29 30 31 and Ctrl+@ the PC's NUL 3; Alt+letter gives NUL and the letter
// key's scan code; a typed character goes through code page 437. The break
// is Ctrl+\ or Ctrl+Break; Ctrl+C is key 3 like any Ctrl+letter.
//
// Keys the programs never see stay with the browser (`Kind::Browser`):
// Tab with any modifiers (it moves the page's focus, so the keyboard can
// leave the screen), anything with the Meta (Command) key, F11 and F12,
// modifiers on their own, dead keys and keys pressed while an input method composes, Ctrl or Alt
// with keys that make no PC key (Ctrl+digits, Ctrl+plus for zoom), Ctrl+Alt
// without AltGr. A
// character the code page lacks is the program's but gives no key
// (`Kind::Dropped`), as on the terminal.
#include <string>
#include <string_view>

namespace console {

struct BrowserKeyPress {
  std::string_view key;   // KeyboardEvent.key, UTF-8
  std::string_view code;  // KeyboardEvent.code
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
  bool altGraph = false;  // getModifierState("AltGraph"): the key types its third character
  bool composing = false;
};

struct BrowserKey {
  enum class Kind {
    Browser,  // not the program's: the browser acts on it as usual
    Dropped,  // the program's, but no key string
    Key,      // `key` holds a key string of 1 or 2 bytes
    Break,    // the break key
  };
  Kind kind = Kind::Browser;
  std::string key;
  friend bool operator==(const BrowserKey&, const BrowserKey&) = default;
};

BrowserKey TranslateBrowserKey(const BrowserKeyPress& press);

}  // namespace console
