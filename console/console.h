#pragma once
// The console the programs call: the operations of the PC text screen and
// keyboard over a screen model and a terminal. Out-of-range arguments go to
// the failure hook the program installs (the reader ends the run there);
// without a hook such a call changes nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include "console/source_location.h"
#include <span>
#include <string>
#include <string_view>

#include "console/model/entry_buffer.h"
#include "console/model/screen_model.h"
#include "console/terminal.h"

namespace console {

enum class Fault { Row, Column, Foreground, Background, ScrollWindow };

// Called for an out-of-range argument, with the call site of the operation.
// A hook that returns lets the call do nothing.
using FailureHook = std::function<void(Fault, SourceLocation)>;

struct ConsoleSettings {
  int windowTop = 1;
  int windowBottom = kRows;
  bool cursorVisible = true;
  bool breakCheck = false;
  bool pointerInput = false;  // ask the terminal for pointer input
};

// A key string as PollKey returns it ("" for none), or a pointer event.
struct ConsoleInput {
  std::string key;
  std::optional<PointerEvent> pointer;
  bool Empty() const { return key.empty() && !pointer; }
};

class Console {
 public:
  // `model` carries the start state the backend found (cursor position).
  // Taken by reference: a model passed by value is one more 4 kB copy on
  // the caller's stack for the whole run.
  Console(Terminal& terminal, ConsoleSettings settings, const ScreenModel& model = ScreenModel());
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void SetFailureHook(FailureHook hook) { failureHook_ = std::move(hook); }

  void ClearWindow();
  void SetColours(std::optional<int> foreground, std::optional<int> background,
                  SourceLocation where = SourceLocation::current());
  // The common calls (both given and in range; any text) in line: a page
  // is drawn with dozens of them.
  void MoveCursor(std::optional<int> row, std::optional<int> column,
                  SourceLocation where = SourceLocation::current()) {
    if (row && column && model_.MoveCursor(*row, *column)) return Changed();
    MoveCursorChecked(row, column, where);
  }
  void ShowCursor(bool visible) {
    model_.ShowCursor(visible);
    Changed();
  }
  void SetScrollWindow(int top, int bottom, SourceLocation where = SourceLocation::current());
  void WriteText(std::string_view text) {
    model_.WriteText(text);
    Changed();
  }
  void WriteTextLine(std::string_view text);
  std::string PollKey();
  std::uint8_t WaitKey();
  std::string ReadLineEcho();
  void LoadScreenImage(std::span<const ScreenCell, kCellCount> cells);

  // PollKey until a key string arrives, blocking meanwhile.
  std::string WaitKeyString();
  // PollKey and WaitKeyString that also return the pointer events of the
  // kinds `wanted`; other pointer events are dropped.
  ConsoleInput PollInput(PointerKinds wanted);
  ConsoleInput WaitInput(PointerKinds wanted);
  // WaitKey that also returns the pointer events of the kinds `wanted`:
  // `key` holds the one byte WaitKey would return (NUL for an extended key
  // and for the break key).
  ConsoleInput WaitKeyInput(PointerKinds wanted);
  // Drops every key already typed.
  void DiscardTypeAhead();
  // Makes the terminal show the model now.
  void Present();
  // Writes plain text at the cursor as standard output shows it (keeps the
  // cells' colours; CR, LF; LF on row 25 scrolls the whole screen).
  void WritePlain(std::string_view text);
  // Shows the cursor and restores the terminal; also done by the destructor.
  void Close();

  const ScreenModel& Model() const { return model_; }

 private:
  void Fail(Fault fault, SourceLocation where);
  void BreakCheck();
  [[noreturn]] void EndWithBreak();
  TerminalInput NextInput(std::chrono::milliseconds timeout);
  void Changed() {
    lastPollEmpty_ = false;
    dirty_ = true;
  }
  void MoveCursorChecked(std::optional<int> row, std::optional<int> column, SourceLocation where);

  Terminal& terminal_;
  ConsoleSettings settings_;
  ScreenModel model_;
  EntryBuffer entry_;
  FailureHook failureHook_;
  bool closed_ = false;
  bool lastPollEmpty_ = false;
  bool dirty_ = true;
};

}  // namespace console
