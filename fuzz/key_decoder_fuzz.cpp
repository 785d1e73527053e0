// The key decoder on any bytes, cut into any pieces, with the Esc timeout
// expiring at any moment. Every input it yields has an allowed form: a key
// string of one byte (1-255, never DEL or the break byte), or NUL and a
// scan code the PC keyboard has (cursor keys, Home, End, PgUp, PgDn, Ins,
// Del, F1-F10, Alt+letter, Ctrl+@); a break with no key; a cursor report;
// a pointer event on a cell of the 80 x 25 screen.
// Plain ASCII typed in the ground state comes out as itself, and a cursor
// key typed after any garbage still comes out. The decoder reads typed
// characters in UTF-8, code page 437 or Latin-1, with or without key
// sequences a terminal's description names.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "console/key_codes.h"
#include "console/tty/key_decoder.h"
#include "fuzz_check.h"

namespace {

using console::DecodedInput;

const std::set<int>& AllowedScanCodes() {
  static const std::set<int> codes = [] {
    std::set<int> s{3, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
    for (int f = 59; f <= 68; ++f) s.insert(f);                   // F1-F10
    for (int letter = 16; letter <= 25; ++letter) s.insert(letter);  // Q-P
    for (int letter = 30; letter <= 38; ++letter) s.insert(letter);  // A-L
    for (int letter = 44; letter <= 50; ++letter) s.insert(letter);  // Z-M
    return s;
  }();
  return codes;
}

void CheckForm(const DecodedInput& input) {
  switch (input.kind) {
    case DecodedInput::Kind::Key:
      if (input.key.size() == 1) {
        const auto code = static_cast<unsigned char>(input.key[0]);
        FUZZ_REQUIRE(code != 0 && code != 28 && code != 127);
      } else {
        FUZZ_REQUIRE(input.key.size() == 2 && input.key[0] == '\0');
        FUZZ_REQUIRE(AllowedScanCodes().count(static_cast<unsigned char>(input.key[1])) == 1);
      }
      break;
    case DecodedInput::Kind::Break:
      FUZZ_REQUIRE(input.key.empty());
      break;
    case DecodedInput::Kind::CursorReport:
      FUZZ_REQUIRE(input.key.empty());
      FUZZ_REQUIRE(input.row >= 0 && input.column >= 0);
      break;
    case DecodedInput::Kind::Pointer:
      FUZZ_REQUIRE(input.key.empty());
      FUZZ_REQUIRE(input.pointer.row >= 1 && input.pointer.row <= 25);
      FUZZ_REQUIRE(input.pointer.column >= 1 && input.pointer.column <= 80);
      break;
  }
}

void CheckAll(const std::vector<DecodedInput>& inputs) {
  for (const auto& input : inputs) CheckForm(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static const console::TypedCharacters kSets[] = {console::TypedCharacters::Utf8(), console::TypedCharacters::Cp437(),
                                                   console::TypedCharacters::ForCharacterSet("ISO-8859-1")};
  static const std::vector<console::NamedKeySequence> kNamed = {
      {"\x1b[[A", std::string(console::key::kF1)},   {"\x1b[9~", std::string(console::key::kHome)},
      {"\x1bOw", std::string(console::key::kEnd)},   {"\x1bk", std::string(console::key::kUp)},
      {"\x1b[2~", std::string(console::key::kDelete)}};
  const auto& characters = kSets[input.ConsumeIntegralInRange<std::size_t>(0, 2)];
  console::KeyDecoder decoder(characters, input.ConsumeBool() ? kNamed : std::vector<console::NamedKeySequence>{});
  std::vector<DecodedInput> out;
  while (input.remaining_bytes() > 0) {
    const auto action = input.ConsumeIntegralInRange(0, 9);
    const auto piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 24));
    out.clear();
    if (action == 0) {
      decoder.Expire(out);
      FUZZ_REQUIRE(!decoder.HoldingPartial());
      FUZZ_REQUIRE(out.size() <= 2);
    } else if (action == 1) {
      decoder.Reset();
      FUZZ_REQUIRE(!decoder.HoldingPartial());
    } else if (action == 2) {
      // Byte by byte: ASCII in the ground state is the key itself.
      for (char c : piece) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool ground = !decoder.HoldingPartial();
        out.clear();
        decoder.Feed(byte, out);
        CheckAll(out);
        if (ground && byte >= 32 && byte <= 126) {
          FUZZ_REQUIRE(out.size() == 1 && out[0].kind == DecodedInput::Kind::Key);
          FUZZ_REQUIRE(out[0].key == std::string(1, static_cast<char>(byte)));
        }
      }
    } else {
      decoder.Feed(piece, out);
      CheckAll(out);
    }
    CheckAll(out);
  }
  // Whatever came before, a complete cursor key sequence is understood.
  out.clear();
  decoder.Feed("\x1b[A", out);
  CheckAll(out);
  FUZZ_REQUIRE(!out.empty() && out.back().key == console::key::kUp);
  FUZZ_REQUIRE(!decoder.HoldingPartial());
  return 0;
}
