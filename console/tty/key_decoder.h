#pragma once
// Turns the bytes a terminal sends into the PC's key strings.
//
// The decoder is a pure state machine: bytes go in, inputs come out, and no
// clock is involved. A lone Esc and the start of an escape sequence look the
// same until more bytes arrive, so the decoder says when it is holding such a
// partial sequence (`HoldingPartial`) and how long it may wait for its next
// byte (`WaitForRest`), and the caller, who owns the clock, calls `Expire`
// when none came in that time. What a held prefix means on expiry: ESC alone
// is the Esc key, ESC O is Alt+O, ESC P is Alt+P; anything longer (a cut-off
// control sequence, ESC [ alone too, a string, a partial UTF-8 character) is
// dropped.
//
// How long: once ESC [ has come a control sequence has begun (a key's, a
// mouse report, a cursor report), and it waits kSequenceTimeout, long enough
// for a sequence that a network cut in two; everything else held (a lone
// Esc, ESC O, a string, part of a character) waits kEscapeTimeout, so that
// the Esc key is not slow. Esc typed and then '[' within the longer time are
// both lost: no key of the programs needs that pair.
//
// Recognised, everything else is dropped whole:
//   first, the sequences the terminal's own description names for its keys
//   (given at construction), whatever the table below says of them; then
//   CSI A B C D H F (also with parameters such as ESC[1;5A: modifiers map to
//   the base key), CSI n ~ (1 7 Home, 4 8 End, 2 Ins, 3 Del, 5 PgUp, 6 PgDn,
//   11-15 F1-F5, 17-21 F6-F10), CSI P alone (Delete, as st sends it; with
//   parameters, a modified F1), SS3 A B C D H F P Q R S, the Linux console's
//   ESC [ [ A..E (F1-F5), CSI row;col R (a cursor position report),
//   ESC + letter (Alt+letter: NUL and the letter key's scan code),
//   OSC / APC / PM strings and DCS strings (ended by BEL or ESC \),
//   mouse reports in the SGR form (CSI < b;x;y M or m) and the X10 form
//   (CSI M and three bytes of any value but 1-31; such a byte abandons the
//   report, NUL being what X10 sends for a place it cannot carry), as
//   pointer events or nothing (mouse_report.h), never as keys.
// A report held part-way can only be a report (`HoldingReport`).
// Plain bytes: DEL and BS give 8, 28 (Ctrl+\) is the break, 0 gives NUL 3
// (the PC's Ctrl+@), other control codes are themselves (CR is Enter, LF is
// Ctrl+J: raw mode passes Enter as CR, so LF is never Enter), characters
// beyond ASCII become their code-page-437 code or are dropped, read in the
// terminal's character set (typed_characters.h). Sequences longer
// than any the terminal sends for a key are skipped to their end without
// being stored.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/pointer_input.h"
#include "console/tty/typed_characters.h"

namespace console {

// A key's sequence as the terminal's description names it (ESC and at
// least one more byte), and the key string it stands for.
struct NamedKeySequence {
  std::string bytes;
  std::string key;
  friend bool operator==(const NamedKeySequence&, const NamedKeySequence&) = default;
};

struct DecodedInput {
  enum class Kind {
    Key,             // `key`: one byte 1-255, or NUL + scan code
    Break,           // Ctrl+\ (byte 28)
    CursorReport,    // the terminal's answer to ESC[6n: `row`, `column`
    Pointer,         // a mouse report: `pointer`
  };
  Kind kind = Kind::Key;
  std::string key;
  int row = 0;
  int column = 0;
  PointerEvent pointer{};
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(TypedCharacters characters = TypedCharacters::Utf8(), std::vector<NamedKeySequence> named = {})
      : characters_(characters), named_(std::move(named)) {}

  // Decodes `bytes`, appending every completed input to `out`.
  void Feed(std::string_view bytes, std::vector<DecodedInput>& out);
  void Feed(std::uint8_t byte, std::vector<DecodedInput>& out);

  // True while the bytes taken so far could still grow into a longer sequence
  // (a lone Esc, a cut-off escape sequence or UTF-8 character).
  bool HoldingPartial() const { return state_ != State::Ground; }
  // True while what is held has begun a mouse report and nothing else.
  bool HoldingReport() const {
    return state_ == State::X10Report || (state_ == State::Csi && parameters_.starts_with('<'));
  }
  // How long what is held may wait for its next byte (see the top of the file).
  std::chrono::milliseconds WaitForRest() const;

  static constexpr std::chrono::milliseconds kEscapeTimeout{35};
  // Long enough for the rest of a sequence a slow link delivers late.
  static constexpr std::chrono::milliseconds kSequenceTimeout{400};

  // No byte followed in time: resolves what is held (see the top of the file)
  // and returns to the ground state.
  void Expire(std::vector<DecodedInput>& out);

  // Forgets whatever is held (used when typed-ahead keys are discarded).
  void Reset();

 private:
  enum class State {
    Ground,
    Escape,        // ESC seen
    EscapeO,       // ESC O: SS3 or Alt+O
    EscapeP,       // ESC P: DCS or Alt+P
    Csi,           // ESC [ and parameters
    CsiSkip,       // an overlong or malformed CSI: skip to its final byte
    LinuxFunction, // ESC [ [
    Ss3,           // ESC O followed by parameter bytes
    String,        // OSC, DCS, APC, PM: skip to BEL or ST
    StringEscape,  // ESC inside a string (maybe ST)
    Utf8,          // inside a multi-byte UTF-8 character
    X10Report,     // CSI M: the report's three bytes
  };

  void Ground(std::uint8_t byte, std::vector<DecodedInput>& out);
  void AfterEscape(std::uint8_t byte, std::vector<DecodedInput>& out);
  void FinishCsi(std::uint8_t finalByte, std::vector<DecodedInput>& out);
  void FinishSs3(std::uint8_t finalByte, std::vector<DecodedInput>& out);
  void Utf8Byte(std::uint8_t byte, std::vector<DecodedInput>& out);
  void X10ReportByte(std::uint8_t byte, std::vector<DecodedInput>& out);
  // The SGR report held in the parameters, ended by `finalByte`.
  void FinishSgrReport(std::uint8_t finalByte, std::vector<DecodedInput>& out);
  // The key the terminal's description names for the sequence `introducer`,
  // the parameters held and `finalByte`; appended when there is one.
  bool NamedKey(std::string_view introducer, std::uint8_t finalByte, std::vector<DecodedInput>& out) const;

  TypedCharacters characters_;
  std::vector<NamedKeySequence> named_;

  State state_ = State::Ground;
  std::string parameters_;   // CSI / SS3 parameter and intermediate bytes
  std::vector<int> numbers_;  // the parameters' numbers, its storage kept from key to key
  char32_t codePoint_ = 0;   // UTF-8 character being assembled
  int utf8Left_ = 0;         // continuation bytes still expected
  char32_t utf8Minimum_ = 0; // smallest code point this length may encode
  std::uint8_t x10Bytes_[3]{};  // the X10 report's bytes so far
  int x10Count_ = 0;
};

}  // namespace console
