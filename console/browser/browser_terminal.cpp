#include "console/browser/browser_terminal.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/break_request.h"
#include "console/browser/browser_keys.h"
#include "console/cp437.h"

// Inputs cross between the page and the program as numbers: a one-byte key
// is its code (1-255), an extended key 256 plus its scan code, the break 512,
// and no input -1. Asked about a key press, the program answers -2 for one
// the page should leave to the browser.

namespace console {
namespace {

constexpr int kNoInput = -1;
constexpr int kLeaveToBrowser = -2;
constexpr int kExtendedBase = 256;
constexpr int kBreak = 512;

static_assert(sizeof(ScreenCell) == 2, "the page reads the cells as character and attribute bytes");

}  // namespace
}  // namespace console

EM_JS(void, kelvo_page_present,
      (const std::uint8_t* cells, int cursorRow, int cursorColumn, int cursorVisible, int beeps), {
        Module.kelvoPage.present(cells, cursorRow, cursorColumn, cursorVisible !== 0, beeps);
      });
EM_JS(int, kelvo_page_take_input, (), { return Module.kelvoPage.takeInput(); });
EM_ASYNC_JS(int, kelvo_page_wait_input, (int milliseconds), { return await Module.kelvoPage.waitInput(milliseconds); });
EM_JS(void, kelvo_page_discard_type_ahead, (), { Module.kelvoPage.discardTypeAhead(); });

// Called by the page for every key press while the screen has the focus;
// the answer is the input the page queues for Read. The break request is set
// here, the moment the break key arrives, as a terminal's input side does.
// `modifiers`: bit 0 Ctrl, 1 Alt, 2 Shift, 3 Meta, 4 AltGr, 5 composing.
extern "C" EMSCRIPTEN_KEEPALIVE int kelvo_key_pressed(const char* key, const char* code, int modifiers) {
  const console::BrowserKeyPress press{key,
                                       code,
                                       (modifiers & 1) != 0,
                                       (modifiers & 2) != 0,
                                       (modifiers & 4) != 0,
                                       (modifiers & 8) != 0,
                                       (modifiers & 16) != 0,
                                       (modifiers & 32) != 0};
  const console::BrowserKey translated = console::TranslateBrowserKey(press);
  switch (translated.kind) {
    case console::BrowserKey::Kind::Browser: return console::kLeaveToBrowser;
    case console::BrowserKey::Kind::Dropped: return console::kNoInput;
    case console::BrowserKey::Kind::Break:
      console::RequestBreak();
      return console::kBreak;
    case console::BrowserKey::Kind::Key: break;
  }
  const auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(translated.key[i])); };
  return translated.key.size() == 2 ? console::kExtendedBase + byte(1) : byte(0);
}

// The page's text layer shows each code as this Unicode character.
extern "C" EMSCRIPTEN_KEEPALIVE int kelvo_unicode_of(int code) {
  return static_cast<int>(console::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
}

namespace console {

void BrowserTerminal::Present(const ScreenModel& model) {
  kelvo_page_present(reinterpret_cast<const std::uint8_t*>(model.Cells().data()), model.CursorRow(),
                     std::min(model.CursorColumn(), kColumns), model.CursorVisible() ? 1 : 0, model.PendingBeeps());
}

TerminalInput BrowserTerminal::Read(std::chrono::milliseconds timeout) {
  int input = kelvo_page_take_input();
  if (input == kNoInput && timeout.count() != 0) {
    input = kelvo_page_wait_input(timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()));
  }
  if (input == kNoInput) return {};
  if (input == kBreak) return {TerminalInput::Kind::Break, {}};
  if (input >= kExtendedBase) {
    return {TerminalInput::Kind::Key, std::string{'\0', static_cast<char>(input - kExtendedBase)}};
  }
  return {TerminalInput::Kind::Key, std::string(1, static_cast<char>(input))};
}

void BrowserTerminal::DiscardTypeAhead() { kelvo_page_discard_type_ahead(); }

void BrowserTerminal::Close(const ScreenModel& model) { Present(model); }

}  // namespace console
