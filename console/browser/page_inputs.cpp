#include "console/browser/page_inputs.h"

#include <cstdint>
#include <string>

#include "console/screen_cell.h"

namespace console::page_input {
namespace {

constexpr int kExtendedBase = 256;
constexpr int kBreak = 512;
constexpr int kPointerBase = 1024;
constexpr int kPointerKinds = static_cast<int>(PointerKind::WheelRight) + 1;

}  // namespace

int FromKey(const BrowserKey& key) {
  switch (key.kind) {
    case BrowserKey::Kind::Browser: return kLeaveToBrowser;
    case BrowserKey::Kind::Dropped: return kNothing;
    case BrowserKey::Kind::Break: return kBreak;
    case BrowserKey::Kind::Key: break;
  }
  const auto byte = [&key](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(key.key[i])); };
  if (key.key.size() == 2 && key.key[0] == '\0') return kExtendedBase + byte(1);
  if (key.key.size() == 1 && key.key[0] != '\0') return byte(0);
  return kNothing;
}

int FromPointer(int kind, int row, int column) {
  if (kind < 0 || kind >= kPointerKinds || row < 1 || row > kRows || column < 1 || column > kColumns) return kNothing;
  return kPointerBase + kind * kCellCount + CellIndex(row, column);
}

TerminalInput ToTerminalInput(int number) {
  if (number >= 1 && number < kExtendedBase) {
    return {TerminalInput::Kind::Key, std::string(1, static_cast<char>(number))};
  }
  if (number >= kExtendedBase && number < kExtendedBase + 256) {
    return {TerminalInput::Kind::Key, std::string{'\0', static_cast<char>(number - kExtendedBase)}};
  }
  if (number == kBreak) return {TerminalInput::Kind::Break, {}};
  if (number >= kPointerBase && number < kPointerBase + kPointerKinds * kCellCount) {
    const int event = number - kPointerBase;
    const int cell = event % kCellCount;
    const PointerEvent pointer{static_cast<PointerKind>(event / kCellCount), cell / kColumns + 1, cell % kColumns + 1};
    return {TerminalInput::Kind::Pointer, {}, pointer};
  }
  return {};
}

}  // namespace console::page_input
