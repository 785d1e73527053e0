/*
 * Plays a prepared queue of inputs back to the program and records what the program presents. Read
 * takes inputs in by groups but returns them one at a time, and `arrived_` counts those taken in
 * and not yet returned.
 */
#include "scripted_terminal.h"

#include "console/break_request.h"

namespace console::testing {

void ScriptedTerminal::Add(TerminalInput input) {
  // The first input of a group stays unmarked: with two queued before it, three grouped inputs get
  // false, true, true.
  const bool withPrevious = inOneRead_ && script_.size() > oneReadStart_;
  script_.push_back({std::move(input), withPrevious});
}

void ScriptedTerminal::Type(std::string_view keyString) {
  Add({TerminalInput::Kind::Key, std::string(keyString)});
}

void ScriptedTerminal::TypeCharacters(std::string_view characters) {
  for (char c : characters) Type(std::string_view(&c, 1));
}

void ScriptedTerminal::TypeExtended(int scanCode) {
  // The length is passed explicitly because the key string starts with NUL.
  const char key[2] = {'\0', static_cast<char>(scanCode)};
  Type(std::string_view(key, 2));
}

void ScriptedTerminal::TypeBreak() { Add({TerminalInput::Kind::Break, {}}); }

void ScriptedTerminal::Point(PointerEvent event) { Add({TerminalInput::Kind::Pointer, {}, event}); }

void ScriptedTerminal::InOneRead(const std::function<void()>& typing) {
  inOneRead_ = true;
  oneReadStart_ = script_.size();
  typing();
  inOneRead_ = false;
}

void ScriptedTerminal::Present(const ScreenModel& model) {
  shown_ = model;
  beeps_ += model.PendingBeeps();
  ++presents_;
  if (recording_) presented_.push_back(model);
}

TerminalInput ScriptedTerminal::Read(std::chrono::milliseconds timeout) {
  if (script_.empty()) {
    if (timeout.count() == 0) return {};
    // Nothing can arrive any more, so a waiting read throws instead of hanging the test.
    throw ScriptExhausted{};
  }
  // For a key, a break and a key in one group, the first Read requests the break, returns the
  // first key and leaves `arrived_` at 2.
  if (arrived_ == 0) {
    // The next read: the input in front and those that came with it.
    do {
      if (script_[arrived_].input.kind == TerminalInput::Kind::Break) RequestBreak();
      ++arrived_;
    } while (arrived_ < script_.size() && script_[arrived_].withPrevious);
  }
  TerminalInput input = std::move(script_.front().input);
  script_.pop_front();
  --arrived_;
  return input;
}

void ScriptedTerminal::DiscardTypeAhead() {
  ++discards_;
  script_.clear();
  // Must go to zero with the queue, or the next Read would skip taking in its group.
  arrived_ = 0;
}

void ScriptedTerminal::Close(const ScreenModel& model) {
  shown_ = model;
  closed_ = true;
}

}  // namespace console::testing
