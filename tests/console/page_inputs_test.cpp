/*
 * Sends browser keys and pointer events through the single int that carries them and checks what
 * ToTerminalInput reads back. FromKey and FromPointer make the number, and Describe turns the
 * result into a word so that a table row can state it. The ranges pinned down are 1 to 255 for a
 * one-byte key, 256 plus the second byte for a two-byte key, 512 for break, and 1024 upwards for
 * pointer events.
 */
#include "console/browser/page_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console::page_input {
namespace {

// A terminal input as a word: "nothing", "break", "key 13", "key 0+72",
// "press 16,34" and the like.
std::string Describe(const TerminalInput& input) {
  // Indexed by the pointer kind's value, so the order must be that of the enumerators; the page's
  // kinds 0 to 5 read back in this same order.
  static const char* const kKinds[] = {"press", "release", "wheel-up", "wheel-down", "wheel-left", "wheel-right"};
  switch (input.kind) {
    case TerminalInput::Kind::None: return "nothing";
    case TerminalInput::Kind::Break: return "break";
    case TerminalInput::Kind::Pointer:
      return std::string(kKinds[static_cast<int>(input.pointer.kind)]) + " " + std::to_string(input.pointer.row) +
             "," + std::to_string(input.pointer.column);
    case TerminalInput::Kind::Key: break;
  }
  if (input.key.size() == 2 && input.key[0] == '\0') {
    return "key 0+" + std::to_string(static_cast<unsigned char>(input.key[1]));
  }
  // The cast keeps a byte above 127 positive where char is signed: 0xFF reads as 255, not -1.
  if (input.key.size() == 1) return "key " + std::to_string(static_cast<unsigned char>(input.key[0]));
  return "bad key string";
}

struct KeyCase {
  BrowserKey key;
  int number;
  std::string read;
};

TEST(PageInputs, KeysCrossAsTheirNumbersAndComeBackAsTheSameKeyStrings) {
  const std::vector<KeyCase> cases = {
      {{BrowserKey::Kind::Key, "\x0D"}, 13, "key 13"},
      {{BrowserKey::Kind::Key, "\x01"}, 1, "key 1"},
      {{BrowserKey::Kind::Key, "\xFF"}, 255, "key 255"},
      {{BrowserKey::Kind::Key, std::string{'\0', 72}}, 256 + 72, "key 0+72"},
      {{BrowserKey::Kind::Key, std::string{'\0', 3}}, 256 + 3, "key 0+3"},
      {{BrowserKey::Kind::Break, {}}, 512, "break"},
      {{BrowserKey::Kind::Dropped, {}}, kNothing, "nothing"},
      {{BrowserKey::Kind::Browser, {}}, kLeaveToBrowser, "nothing"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(FromKey(c.key), c.number);
    EXPECT_EQ(Describe(ToTerminalInput(FromKey(c.key))), c.read);
  }
}

struct PointerCase {
  int kind;
  int row;
  int column;
  std::string read;  // "nothing" when the page's event names no cell
};

TEST(PageInputs, PointerEventsCrossWithTheirCellAndOnlyForCellsOfTheScreen) {
  const std::vector<PointerCase> cases = {
      {0, 1, 1, "press 1,1"},
      {0, 16, 34, "press 16,34"},
      {1, 16, 34, "release 16,34"},
      {2, 25, 80, "wheel-up 25,80"},
      {3, 5, 1, "wheel-down 5,1"},
      {4, 1, 80, "wheel-left 1,80"},
      {5, 25, 1, "wheel-right 25,1"},
      {0, 0, 1, "nothing"},
      {0, 26, 1, "nothing"},
      {0, 1, 0, "nothing"},
      {0, 1, 81, "nothing"},
      {-1, 1, 1, "nothing"},
      {6, 1, 1, "nothing"},
  };
  for (const PointerCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.row) + "," + std::to_string(c.column));
    const int number = FromPointer(c.kind, c.row, c.column);
    // The number itself must be kNothing exactly when the event is refused, so row 26 can't become
    // some other number that merely reads as nothing.
    EXPECT_EQ(number == kNothing, c.read == "nothing");
    EXPECT_EQ(Describe(ToTerminalInput(number)), c.read);
  }
}

TEST(PageInputs, NumbersNoInputHasAreNothing) {
  // 513 and 1023 are the ends of the gap between break and the pointer events. Six kinds times 25
  // * 80 cells make 12000 pointer numbers, so 13023 is the last and 13024 the first beyond them.
  for (int number : {0, -1, -2, -3, 512 + 1, 1023, 1024 + 6 * 2000, 1 << 30, -(1 << 30)}) {
    EXPECT_EQ(Describe(ToTerminalInput(number)), "nothing") << number;
  }
  // Every number from 1 up to the last pointer event is one input or nothing, never a broken key string.
  for (int number = 1; number < 1024 + 6 * 2000; ++number) {
    EXPECT_NE(Describe(ToTerminalInput(number)), "bad key string") << number;
  }
}

}  // namespace
}  // namespace console::page_input
