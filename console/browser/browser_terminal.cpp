#include "console/browser/browser_terminal.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/break_request.h"
#include "console/browser/browser_keys.h"
#include "console/browser/page_inputs.h"
#include "console/cp437.h"

// The inputs cross between the page and the program as the numbers of
// page_inputs.h: the page asks the program for each one and queues it.

namespace console {
static_assert(sizeof(ScreenCell) == 2, "the page reads the cells as character and attribute bytes");
}  // namespace console

EM_JS(void, kelvo_page_present,
      (const std::uint8_t* cells, int cursorRow, int cursorColumn, int cursorVisible, int beeps), {
        Module.kelvoPage.present(cells, cursorRow, cursorColumn, cursorVisible !== 0, beeps);
      });
EM_JS(int, kelvo_page_take_input, (), { return Module.kelvoPage.takeInput(); });
EM_ASYNC_JS(int, kelvo_page_wait_input, (int milliseconds), { return await Module.kelvoPage.waitInput(milliseconds); });
EM_JS(void, kelvo_page_discard_type_ahead, (), { Module.kelvoPage.discardTypeAhead(); });
EM_JS(void, kelvo_page_take_pointer_input, (int on), { Module.kelvoPage.takePointerInput(on !== 0); });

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
  if (translated.kind == console::BrowserKey::Kind::Break) console::RequestBreak();
  return console::page_input::FromKey(translated);
}

// Called by the page for a press, a release or a wheel step on a cell, while
// the program takes pointer input; the answer is the input to queue, or -1
// for an event no cell of the screen has.
extern "C" EMSCRIPTEN_KEEPALIVE int kelvo_pointer_input(int kind, int row, int column) {
  return console::page_input::FromPointer(kind, row, column);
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
  if (input == page_input::kNothing && timeout.count() != 0) {
    input = kelvo_page_wait_input(timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()));
  }
  return page_input::ToTerminalInput(input);
}

void BrowserTerminal::DiscardTypeAhead() { kelvo_page_discard_type_ahead(); }

void BrowserTerminal::TakePointerInput(bool on) { kelvo_page_take_pointer_input(on ? 1 : 0); }

void BrowserTerminal::Close(const ScreenModel& model) { Present(model); }

}  // namespace console
