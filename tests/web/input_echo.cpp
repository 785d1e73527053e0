// input_echo in a web page, for the browser tests: shows every input the
// console gives it, one line each, so that a test sees at the program's own
// end what the page's gestures, on-screen keys and soft keyboard sent:
//   "key 13", "key 0+72" (NUL and a scan code), "press 16,34",
//   "release 16,34", "wheel-up 5,1", "wheel-down", "wheel-left",
//   "wheel-right" with their cells.
// The page's query sets it up: pointer=off takes no pointer input (on by
// default, every kind); cursor=off hides the cursor (shown by default).
#include <string>

#include "console/browser/browser_terminal.h"
#include "console/console.h"
#include "web/entry/page_hooks.h"

namespace {

std::string Describe(const console::ConsoleInput& input) {
  static const char* const kKinds[] = {"press", "release", "wheel-up", "wheel-down", "wheel-left", "wheel-right"};
  if (input.pointer) {
    return std::string(kKinds[static_cast<int>(input.pointer->kind)]) + " " + std::to_string(input.pointer->row) +
           "," + std::to_string(input.pointer->column);
  }
  if (input.key.size() == 2) return "key 0+" + std::to_string(static_cast<unsigned char>(input.key[1]));
  return "key " + std::to_string(static_cast<unsigned char>(input.key[0]));
}

}  // namespace

int main() {
  const bool pointer = web::QueryParameter("pointer").value_or("on") != "off";
  const bool cursor = web::QueryParameter("cursor").value_or("on") != "off";
  console::BrowserTerminal terminal;
  console::ConsoleSettings settings;
  settings.cursorVisible = cursor;
  settings.pointerInput = pointer;
  console::Console console(terminal, settings);
  console.ClearWindow();
  const console::PointerKinds every = console::pointer::kPresses | console::pointer::kWheel |
                                      console::PointerKinds{console::PointerKind::Release};
  for (;;) console.WriteTextLine(Describe(console.WaitInput(every)));
}
