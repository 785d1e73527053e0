#pragma once
// The console in a web page (WebAssembly). No escape sequences: Present hands
// the page the model's 2000 cells and the cursor, and the page draws what
// changed on its canvas and in its text layer (web/page/). Keys are queued
// by the page as they arrive (translated by browser_keys.h; the break sets
// the break request right then), and so are pointer events once the program
// takes pointer input (before that the page sends none); both as the
// numbers of page_inputs.h. Read takes one, or sleeps on a JavaScript
// promise until one comes or the timeout ends, so a waiting program uses no
// processor and the page stays responsive. That sleep needs the program
// built with Asyncify.
//
// The page's key events run only while the program sleeps, so whatever has
// arrived has always been taken in already: TakeInArrivedInput has nothing
// left to do.
//
// The page's screen persists after Close; what follows a program's end (the
// offer to start again) is the page's.
#include <chrono>

#include "console/terminal.h"

namespace console {

class BrowserTerminal : public Terminal {
 public:
  void Present(const ScreenModel& model) override;
  TerminalInput Read(std::chrono::milliseconds timeout) override;
  void TakeInArrivedInput() override {}
  void DiscardTypeAhead() override;
  void TakePointerInput(bool on) override;
  void Close(const ScreenModel& model) override;
};

}  // namespace console
