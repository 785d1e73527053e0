#include "scripted_terminal.h"

namespace console::testing {

void ScriptedTerminal::Type(std::string_view keyString) {
  script_.push_back({TerminalInput::Kind::Key, std::string(keyString)});
}

void ScriptedTerminal::TypeCharacters(std::string_view characters) {
  for (char c : characters) Type(std::string_view(&c, 1));
}

void ScriptedTerminal::TypeExtended(int scanCode) {
  const char key[2] = {'\0', static_cast<char>(scanCode)};
  Type(std::string_view(key, 2));
}

void ScriptedTerminal::TypeBreak() { script_.push_back({TerminalInput::Kind::Break, {}}); }

void ScriptedTerminal::Present(const ScreenModel& model) {
  shown_ = model;
  beeps_ += model.PendingBeeps();
  ++presents_;
  if (recording_) presented_.push_back(model);
}

TerminalInput ScriptedTerminal::Read(std::chrono::milliseconds timeout) {
  if (script_.empty()) {
    if (timeout.count() == 0) return {};
    throw ScriptExhausted{};
  }
  TerminalInput input = script_.front();
  script_.pop_front();
  return input;
}

void ScriptedTerminal::DiscardTypeAhead() {
  ++discards_;
  script_.clear();
}

void ScriptedTerminal::Close(const ScreenModel& model) {
  shown_ = model;
  closed_ = true;
}

}  // namespace console::testing
