#pragma once
// The one interface between the console and whatever shows the screen and
// delivers keys: the real terminal backend, or a scripted one in tests.
#include <chrono>
#include <string>

#include "console/model/screen_model.h"
#include "console/pointer_input.h"

namespace console {

struct TerminalInput {
  enum class Kind {
    None,   // nothing arrived within the timeout
    Key,    // `key` holds a key string of 1 or 2 bytes
    Break,  // the break key (or an interrupt signal); the terminal set the
            // break request when it arrived, whatever was queued before it
    Pointer,  // `pointer` holds a press, a release or a wheel step
  };
  Kind kind = Kind::None;
  std::string key;
  PointerEvent pointer{};
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Makes what the user sees equal to the model, in one write. Afterwards the
  // model's pending effects (beeps, scrolls) are cleared by the caller. The
  // model must outlive the terminal's use of it (until Close) and stay as
  // presented during every Read: a terminal may repaint from it then.
  virtual void Present(const ScreenModel& model) = 0;

  // Next input; waits at most `timeout` (zero: does not wait; negative: waits
  // as long as it takes). Waiting blocks in the kernel.
  virtual TerminalInput Read(std::chrono::milliseconds timeout) = 0;

  // Takes in, without waiting, whatever input has already arrived, so that a
  // break key among it sets the break request now; keys stay queued in
  // order for later Reads.
  virtual void TakeInArrivedInput() = 0;

  // Drops every key typed ahead.
  virtual void DiscardTypeAhead() = 0;

  // Asks for pointer input (a terminal turns on its mouse reporting). Off
  // until asked; a terminal without a pointer ignores it.
  virtual void TakePointerInput(bool on) { (void)on; }

  // Restores the terminal as the program found it (modes, colours, cursor
  // shown); the last picture stays. Called once, when the console closes.
  virtual void Close(const ScreenModel& model) = 0;

  static constexpr std::chrono::milliseconds kForever{-1};
};

}  // namespace console
