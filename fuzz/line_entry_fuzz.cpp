// Line entry over scripted keys: any keys (characters, control codes, keys
// with scan codes, the break) in any order. Every entry returns at most 126
// characters, each 32-255; an entry of plain characters returns what was
// typed (the first 126); the cursor stays on the screen; the break ends the
// program with 255 only when the break check is on, with the ^C on view.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/break_request.h"
#include "console/console.h"
#include "console/program_end.h"
#include "console/testing/scripted_terminal.h"
#include "fuzz_check.h"

namespace {

using console::testing::ScriptedTerminal;

// What one entry's keys promise about its result, when they are plain.
struct TypedEntry {
  std::string printable;  // characters 32-255 typed before Enter
  bool plain = true;      // nothing but such characters and Enter
};

void TypeKeys(FuzzedDataProvider& input, ScriptedTerminal& terminal, std::vector<TypedEntry>& entries) {
  entries.emplace_back();
  while (input.remaining_bytes() > 0) {
    const auto kind = input.ConsumeIntegralInRange(0, 15);
    if (kind == 0) {
      terminal.TypeBreak();
      entries.back().plain = false;
    } else if (kind == 1) {
      terminal.TypeExtended(input.ConsumeIntegral<std::uint8_t>());
      entries.back().plain = false;
    } else {
      const auto code = input.ConsumeIntegralInRange<std::uint8_t>(1, 255);
      terminal.Type(std::string(1, static_cast<char>(code)));
      if (code == 13) {
        entries.emplace_back();
      } else if (code >= 32) {
        entries.back().printable.push_back(static_cast<char>(code));
      } else {
        entries.back().plain = false;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  console::ClearBreakRequest();
  const bool breakCheck = input.ConsumeBool();
  const int top = input.ConsumeIntegralInRange(1, 25);
  const console::ConsoleSettings settings{top, input.ConsumeIntegralInRange(top, 25), true, breakCheck};
  console::ScreenModel start;
  start.PlaceStartCursor(input.ConsumeIntegralInRange(1, 25), input.ConsumeIntegralInRange(1, 80));

  ScriptedTerminal terminal;
  std::vector<TypedEntry> entries;
  TypeKeys(input, terminal, entries);

  console::Console console(terminal, settings, start);
  std::size_t entry = 0;
  try {
    for (;; ++entry) {
      const std::string result = console.ReadLineEcho();
      FUZZ_REQUIRE(result.size() <= 126);
      for (char c : result) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 32);
      FUZZ_REQUIRE(entry < entries.size());
      const TypedEntry& typed = entries[entry];
      if (typed.plain) FUZZ_REQUIRE(result == typed.printable.substr(0, 126));
      const auto& model = console.Model();
      FUZZ_REQUIRE(model.CursorRow() >= 1 && model.CursorRow() <= 25);
      FUZZ_REQUIRE(model.CursorColumn() >= 1 && model.CursorColumn() <= 80);
      FUZZ_REQUIRE(model.CursorColumn() == 1);  // after the line end
    }
  } catch (const console::testing::ScriptExhausted&) {
  } catch (const console::ProgramEnd& end) {
    FUZZ_REQUIRE(breakCheck);
    FUZZ_REQUIRE(end.exitCode == 255);
    FUZZ_REQUIRE(terminal.KeysLeft() == 0);
    // The ^C and its line end were on view before the end.
    const auto& shown = terminal.Shown();
    const auto& model = console.Model();
    FUZZ_REQUIRE(shown.CursorRow() == model.CursorRow() && shown.CursorColumn() == 1);
    for (int i = 0; i < console::kCellCount; ++i) {
      FUZZ_REQUIRE(shown.Cells()[static_cast<std::size_t>(i)] == model.Cells()[static_cast<std::size_t>(i)]);
    }
  }
  console.Close();
  FUZZ_REQUIRE(terminal.Closed() && terminal.Shown().CursorVisible());
  return 0;
}
