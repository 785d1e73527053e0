#include "console/console.h"

#include "console/break_request.h"
#include "console/program_end.h"

// Every operation changes the model; the terminal catches up in one flush
// just before the program looks for a key, so whatever an operation changed
// is on view before the program waits.

namespace console {
namespace {
// A PollKey that finds nothing twice running, with nothing drawn between, is
// a program polling in a loop: let it wait in the kernel for a while instead
// of spinning. A key still arrives at once.
constexpr std::chrono::milliseconds kIdlePollWait{250};
}  // namespace

Console::Console(Terminal& terminal, ConsoleSettings settings, const ScreenModel& model)
    : terminal_(terminal), settings_(settings), model_(model) {
  model_.SetStartWindow(settings_.windowTop, settings_.windowBottom);
  model_.ShowCursor(settings_.cursorVisible);
  model_.SetColours(7, 0);
  if (settings_.pointerInput) terminal_.TakePointerInput(true);
}

Console::~Console() {
  try {
    Close();
  } catch (...) {
    // The terminal is gone; nothing more can be restored.
  }
}

void Console::Close() {
  if (closed_) return;
  closed_ = true;
  model_.ShowCursor(true);
  terminal_.Close(model_);
}

void Console::Fail(Fault fault, SourceLocation where) {
  if (failureHook_) failureHook_(fault, where);
}

void Console::ClearWindow() {
  model_.ClearWindow();
  Changed();
}

void Console::SetColours(std::optional<int> foreground, std::optional<int> background, SourceLocation where) {
  if (foreground && (*foreground < 0 || *foreground > 31)) return Fail(Fault::Foreground, where);
  if (background && (*background < 0 || *background > 15)) return Fail(Fault::Background, where);
  if (foreground) model_.SetForeground(*foreground);
  if (background) model_.SetBackground(*background);
}

void Console::MoveCursorChecked(std::optional<int> row, std::optional<int> column, SourceLocation where) {
  if (row && !model_.RowValid(*row)) return Fail(Fault::Row, where);
  if (column && (*column < 1 || *column > kColumns)) return Fail(Fault::Column, where);
  if (row) model_.MoveCursorRow(*row);
  if (column) model_.MoveCursorColumn(*column);
  Changed();
}

void Console::SetScrollWindow(int top, int bottom, SourceLocation where) {
  if (!model_.SetScrollWindow(top, bottom)) return Fail(Fault::ScrollWindow, where);
  Changed();
}

void Console::WriteTextLine(std::string_view text) {
  model_.WriteTextLine(text);
  Changed();
  BreakCheck();
}

void Console::WritePlain(std::string_view text) {
  model_.WritePlain(text);
  Changed();
}

void Console::LoadScreenImage(std::span<const ScreenCell, kCellCount> cells) {
  model_.LoadScreenImage(cells);
  Changed();
}

void Console::Present() {
  terminal_.Present(model_);
  model_.ClearPendingEffects();
  dirty_ = false;
}

TerminalInput Console::NextInput(std::chrono::milliseconds timeout) {
  if (dirty_) Present();
  return terminal_.Read(timeout);
}

std::string Console::PollKey() { return PollInput(pointer::kNone).key; }

ConsoleInput Console::PollInput(PointerKinds wanted) {
  for (;;) {
    TerminalInput input = NextInput(lastPollEmpty_ ? kIdlePollWait : std::chrono::milliseconds{0});
    switch (input.kind) {
      case TerminalInput::Kind::Key:
        lastPollEmpty_ = false;
        return {std::move(input.key), {}};
      case TerminalInput::Kind::Pointer:
        if (!wanted.Has(input.pointer.kind)) continue;  // dropped, as if it never came
        lastPollEmpty_ = false;
        return {{}, input.pointer};
      case TerminalInput::Kind::Break:
        continue;  // taken and dropped; look for a key behind it
      case TerminalInput::Kind::None:
        lastPollEmpty_ = true;
        return {};
    }
  }
}

std::string Console::WaitKeyString() { return WaitInput(pointer::kNone).key; }

ConsoleInput Console::WaitInput(PointerKinds wanted) {
  for (;;) {
    TerminalInput input = NextInput(Terminal::kForever);
    if (input.kind == TerminalInput::Kind::Key) return {std::move(input.key), {}};
    if (input.kind == TerminalInput::Kind::Pointer && wanted.Has(input.pointer.kind)) return {{}, input.pointer};
  }
}

std::uint8_t Console::WaitKey() { return static_cast<std::uint8_t>(WaitKeyInput(pointer::kNone).key[0]); }

ConsoleInput Console::WaitKeyInput(PointerKinds wanted) {
  for (;;) {
    const TerminalInput input = NextInput(Terminal::kForever);
    if (input.kind == TerminalInput::Kind::Break) return {std::string(1, '\0'), {}};
    if (input.kind == TerminalInput::Kind::Key) {
      return {std::string(1, input.key.size() == 2 ? '\0' : input.key[0]), {}};
    }
    if (input.kind == TerminalInput::Kind::Pointer && wanted.Has(input.pointer.kind)) return {{}, input.pointer};
  }
}

std::string Console::ReadLineEcho() {
  entry_.Begin();
  for (bool ended = false; !ended;) {
    const TerminalInput input = NextInput(Terminal::kForever);
    if (input.kind == TerminalInput::Kind::None) continue;
    if (input.kind == TerminalInput::Kind::Key) {
      ended = entry_.Take(input.key, model_);
      Changed();
    }
    BreakCheck();
  }
  return entry_.Text();
}

void Console::DiscardTypeAhead() { terminal_.DiscardTypeAhead(); }

void Console::BreakCheck() {
  if (!settings_.breakCheck) return;
  // A break typed while the program was busy has reached the terminal but
  // may not have been read yet; it counts from the moment it arrived.
  terminal_.TakeInArrivedInput();
  if (!BreakRequested()) return;
  EndWithBreak();
}

void Console::EndWithBreak() {
  ClearBreakRequest();
  terminal_.DiscardTypeAhead();
  model_.EchoGlyph('^');
  model_.EchoGlyph('C');
  model_.EchoLineEnd();
  Changed();
  Present();
  throw ProgramEnd{255};
}

}  // namespace console
