#pragma once
// A terminal for in-process tests: keys come from a script, and every
// Present keeps a copy of the model so tests can inspect what was on view.
//
// Each scripted input arrives on its own when it is read, unless it was typed
// inside InOneRead: such inputs arrive together with the first of them, so a
// break among them sets the break request as soon as that first one is read,
// as a real terminal's input side does for bytes that come in one read.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace console::testing {

// Thrown when a program waits for a key and the script has none left.
struct ScriptExhausted {};

class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal() = default;

  // Queues one key string (1 or 2 bytes), or several plain characters.
  void Type(std::string_view keyString);
  void TypeCharacters(std::string_view characters);
  void TypeExtended(int scanCode);
  void TypeBreak();
  // Queues a pointer event.
  void Point(PointerEvent event);
  // Whatever `typing` types arrives in one read.
  void InOneRead(const std::function<void()>& typing);

  void Present(const ScreenModel& model) override;
  TerminalInput Read(std::chrono::milliseconds timeout) override;
  void TakeInArrivedInput() override {}  // scripted input arrives only when read
  void DiscardTypeAhead() override;
  void Close(const ScreenModel& model) override;
  void TakePointerInput(bool on) override { pointerInput_ = on; }

  // Whether the program asked for pointer input.
  bool PointerInputTaken() const { return pointerInput_; }
  // What was on view at the last Present, and how often Present was called.
  const ScreenModel& Shown() const { return shown_; }
  int PresentCount() const { return presents_; }
  int BeepCount() const { return beeps_; }
  bool Closed() const { return closed_; }
  std::size_t KeysLeft() const { return script_.size(); }
  int DiscardCount() const { return discards_; }
  // Models as presented, in order, when recording is on.
  void RecordPresents(bool on) { recording_ = on; }
  const std::vector<ScreenModel>& Presented() const { return presented_; }

 private:
  struct Scripted {
    TerminalInput input;
    bool withPrevious = false;  // arrives in the same read as the one before
  };
  void Add(TerminalInput input);

  std::deque<Scripted> script_;
  std::size_t arrived_ = 0;  // inputs at the front of the script already read in
  bool inOneRead_ = false;
  std::size_t oneReadStart_ = 0;
  ScreenModel shown_;
  std::vector<ScreenModel> presented_;
  bool recording_ = false;
  int presents_ = 0;
  int beeps_ = 0;
  int discards_ = 0;
  bool closed_ = false;
  bool pointerInput_ = false;
};

}  // namespace console::testing
