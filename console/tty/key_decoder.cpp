#include "console/tty/key_decoder.h"

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/tty/mouse_report.h"

// One byte at a time through a small state machine (the states are named in
// the header). Escape sequences follow the ECMA-48 shape: parameter bytes
// 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E. A byte
// that cannot continue the sequence being read abandons it and is then taken
// as if it came on its own, so a key typed after a broken sequence is not
// lost. Parameters are kept only up to a length no key sequence reaches;
// beyond it the sequence is skipped to its final byte without storing more.

namespace console {
namespace {

using code::kEsc;
using scan::kCtrlAt, scan::kDelete, scan::kDown, scan::kEnd, scan::kF1, scan::kHome, scan::kInsert, scan::kLeft,
    scan::kPageDown, scan::kPageUp, scan::kRight, scan::kUp;

constexpr std::size_t kMaxParameterBytes = 16;

DecodedInput Key(std::uint8_t code) { return {DecodedInput::Kind::Key, std::string(1, static_cast<char>(code)), 0, 0}; }

DecodedInput Extended(int scanCode) {
  return {DecodedInput::Kind::Key, std::string{'\0', static_cast<char>(scanCode)}, 0, 0};
}

bool IsLetter(std::uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

DecodedInput AltLetter(std::uint8_t letter) {
  const int lower = (letter >= 'A' && letter <= 'Z') ? letter - 'A' : letter - 'a';
  return Extended(scan::kLetters[static_cast<std::size_t>(lower)]);
}

bool IsParameterOrIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsParameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The scan code of a cursor-key final byte (CSI or SS3), or 0.
int CursorKeyScanCode(std::uint8_t finalByte) {
  switch (finalByte) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    default: return 0;
  }
}

// The scan code of CSI n ~, or 0.
int TildeScanCode(int number) {
  switch (number) {
    case 1: case 7: return kHome;
    case 4: case 8: return kEnd;
    case 2: return kInsert;
    case 3: return kDelete;
    case 5: return kPageUp;
    case 6: return kPageDown;
    default: break;
  }
  if (number >= 11 && number <= 15) return kF1 + (number - 11);
  if (number >= 17 && number <= 21) return kF1 + 5 + (number - 17);
  return 0;
}

// Parameters "a;b;c" as numbers (empty ones 0, large ones capped); nothing
// when the text is not plain numbers and semicolons.
bool ParseNumbers(std::string_view text, std::vector<int>& numbers) {
  numbers.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = 0;
    for (std::size_t i = start; i < end; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = std::min(value * 10 + (text[i] - '0'), 99999);
    }
    numbers.push_back(value);
    start = end + 1;
  }
  return true;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<DecodedInput>& out) {
  for (char c : bytes) Feed(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<DecodedInput>& out) {
  switch (state_) {
    case State::Ground:
      Ground(byte, out);
      return;
    case State::Escape:
      AfterEscape(byte, out);
      return;
    case State::EscapeO:
      if (IsParameter(byte)) {
        parameters_.assign(1, static_cast<char>(byte));
        state_ = State::Ss3;
      } else if (IsFinal(byte)) {
        FinishSs3(byte, out);
      } else {
        out.push_back(AltLetter('o'));
        state_ = State::Ground;
        Ground(byte, out);
      }
      return;
    case State::EscapeP:
      if (IsParameterOrIntermediate(byte)) {
        state_ = State::String;  // a device control string
      } else {
        out.push_back(AltLetter('p'));
        state_ = State::Ground;
        Ground(byte, out);
      }
      return;
    case State::Csi:
      if (parameters_.empty() && byte == '[') {
        state_ = State::LinuxFunction;
      } else if (IsParameterOrIntermediate(byte)) {
        parameters_.push_back(static_cast<char>(byte));
        if (parameters_.size() > kMaxParameterBytes) state_ = State::CsiSkip;
      } else if (IsFinal(byte)) {
        FinishCsi(byte, out);
      } else {
        state_ = State::Ground;
        Ground(byte, out);
      }
      return;
    case State::Ss3:
      if (IsParameter(byte)) {
        parameters_.push_back(static_cast<char>(byte));
        if (parameters_.size() > kMaxParameterBytes) state_ = State::CsiSkip;
      } else if (IsFinal(byte)) {
        FinishSs3(byte, out);
      } else {
        state_ = State::Ground;
        Ground(byte, out);
      }
      return;
    case State::CsiSkip:
      if (IsParameterOrIntermediate(byte)) return;
      state_ = State::Ground;
      if (!IsFinal(byte)) Ground(byte, out);
      return;
    case State::LinuxFunction:
      state_ = State::Ground;
      if (IsFinal(byte) && NamedKey("\x1b[[", byte, out)) return;
      if (byte >= 'A' && byte <= 'E') {
        out.push_back(Extended(kF1 + (byte - 'A')));
      } else if (IsParameterOrIntermediate(byte)) {
        state_ = State::CsiSkip;
      } else if (!IsFinal(byte)) {
        Ground(byte, out);
      }
      return;
    case State::String:
      if (byte == 0x07 || byte == 0x18 || byte == 0x1A) state_ = State::Ground;  // BEL ends, CAN/SUB abort
      else if (byte == kEsc) state_ = State::StringEscape;
      return;
    case State::StringEscape:
      if (byte == '\\') {
        state_ = State::Ground;  // the string terminator
      } else {
        state_ = State::Escape;  // an ESC ends the string and begins a new sequence
        AfterEscape(byte, out);
      }
      return;
    case State::Utf8:
      Utf8Byte(byte, out);
      return;
    case State::X10Report:
      X10ReportByte(byte, out);
      return;
  }
}

void KeyDecoder::Ground(std::uint8_t byte, std::vector<DecodedInput>& out) {
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte == 0) {
    out.push_back(Extended(kCtrlAt));
  } else if (byte == code::kBackspace || byte == code::kDel) {
    out.push_back(Key(code::kBackspace));
  } else if (byte == code::kCtrlBackslash) {
    out.push_back({DecodedInput::Kind::Break, {}, 0, 0});
  } else if (byte < 0x80) {
    out.push_back(Key(byte));
  } else if (!characters_.IsUtf8()) {
    if (const auto code = characters_.CodeOf(byte)) out.push_back(Key(*code));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::Utf8;
    if (byte <= 0xDF) {
      codePoint_ = byte & 0x1Fu;
      utf8Left_ = 1;
      utf8Minimum_ = 0x80;
    } else if (byte <= 0xEF) {
      codePoint_ = byte & 0x0Fu;
      utf8Left_ = 2;
      utf8Minimum_ = 0x800;
    } else {
      codePoint_ = byte & 0x07u;
      utf8Left_ = 3;
      utf8Minimum_ = 0x10000;
    }
  }
  // Other bytes of 0x80 and above cannot start a UTF-8 character: dropped.
}

void KeyDecoder::Utf8Byte(std::uint8_t byte, std::vector<DecodedInput>& out) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::Ground;  // cut short: the partial character is dropped
    Ground(byte, out);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  if (--utf8Left_ > 0) return;
  state_ = State::Ground;
  const bool surrogate = codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF;
  if (codePoint_ < utf8Minimum_ || codePoint_ > 0x10FFFF || surrogate) return;
  if (const auto glyph = UnicodeToCp437(codePoint_)) out.push_back(Key(*glyph));
}

void KeyDecoder::X10ReportByte(std::uint8_t byte, std::vector<DecodedInput>& out) {
  if (byte >= 1 && byte < 0x20) {
    state_ = State::Ground;  // no report byte: the report is abandoned
    Ground(byte, out);
    return;
  }
  x10Bytes_[x10Count_++] = byte;
  if (x10Count_ < 3) return;
  state_ = State::Ground;
  // Each byte is 32 more than its value; NUL stands for a place beyond reach.
  const auto value = [](std::uint8_t coded) { return coded == 0 ? 0 : coded - 0x20; };
  if (x10Bytes_[0] < 0x20) return;
  const std::optional<PointerEvent> event =
      PointerFromReport(x10Bytes_[0] - 0x20, false, value(x10Bytes_[2]), value(x10Bytes_[1]));
  if (event) out.push_back({DecodedInput::Kind::Pointer, {}, 0, 0, *event});
}

void KeyDecoder::FinishSgrReport(std::uint8_t finalByte, std::vector<DecodedInput>& out) {
  std::vector<int>& numbers = numbers_;
  if ((finalByte != 'M' && finalByte != 'm') || !ParseNumbers(std::string_view(parameters_).substr(1), numbers) ||
      numbers.size() != 3) {
    return;
  }
  const std::optional<PointerEvent> event = PointerFromReport(numbers[0], finalByte == 'm', numbers[2], numbers[1]);
  if (event) out.push_back({DecodedInput::Kind::Pointer, {}, 0, 0, *event});
}

void KeyDecoder::AfterEscape(std::uint8_t byte, std::vector<DecodedInput>& out) {
  parameters_.clear();
  switch (byte) {
    case '[': state_ = State::Csi; return;
    case 'O': state_ = State::EscapeO; return;
    case 'P': state_ = State::EscapeP; return;
    case ']': case '_': case '^': state_ = State::String; return;
    case kEsc: out.push_back(Key(kEsc)); return;  // Esc, and a new sequence may follow
    default: break;
  }
  if (IsLetter(byte)) {
    state_ = State::Ground;
    if (!NamedKey("\x1b", byte, out)) out.push_back(AltLetter(byte));
    return;
  }
  out.push_back(Key(kEsc));
  state_ = State::Ground;
  Ground(byte, out);
}

bool KeyDecoder::NamedKey(std::string_view introducer, std::uint8_t finalByte, std::vector<DecodedInput>& out) const {
  if (named_.empty()) return false;
  const std::size_t length = introducer.size() + parameters_.size() + 1;
  for (const NamedKeySequence& named : named_) {
    const std::string_view bytes = named.bytes;
    // The final byte first: it tells most sequences apart.
    if (bytes.size() == length && static_cast<std::uint8_t>(bytes.back()) == finalByte &&
        bytes.starts_with(introducer) && bytes.substr(introducer.size(), parameters_.size()) == parameters_) {
      out.push_back({DecodedInput::Kind::Key, named.key, 0, 0});
      return true;
    }
  }
  return false;
}

void KeyDecoder::FinishCsi(std::uint8_t finalByte, std::vector<DecodedInput>& out) {
  state_ = State::Ground;
  if (NamedKey("\x1b[", finalByte, out)) return;
  if (parameters_.starts_with('<')) return FinishSgrReport(finalByte, out);
  if (finalByte == 'M' && parameters_.empty()) {
    state_ = State::X10Report;
    x10Count_ = 0;
    return;
  }
  std::vector<int>& numbers = numbers_;
  if (!ParseNumbers(parameters_, numbers)) return;  // private markers, intermediates, sub-parameters
  if (finalByte == 'R') {
    if (numbers.size() == 2) out.push_back({DecodedInput::Kind::CursorReport, {}, numbers[0], numbers[1]});
    return;
  }
  int scanCode = CursorKeyScanCode(finalByte);
  if (finalByte == '~') scanCode = TildeScanCode(numbers[0]);
  if (finalByte == 'P' && parameters_.empty()) {
    scanCode = kDelete;  // st's Delete; F1 is SS3 P there as elsewhere
  } else if (finalByte == 'P' || finalByte == 'Q' || finalByte == 'S') {
    scanCode = kF1 + (finalByte == 'S' ? 3 : finalByte - 'P');  // modified F1, F2, F4
  }
  if (scanCode != 0) out.push_back(Extended(scanCode));
}

void KeyDecoder::FinishSs3(std::uint8_t finalByte, std::vector<DecodedInput>& out) {
  state_ = State::Ground;
  if (NamedKey("\x1bO", finalByte, out)) return;
  int scanCode = CursorKeyScanCode(finalByte);
  if (finalByte >= 'P' && finalByte <= 'S') scanCode = kF1 + (finalByte - 'P');
  if (scanCode != 0) out.push_back(Extended(scanCode));
}

std::chrono::milliseconds KeyDecoder::WaitForRest() const {
  switch (state_) {
    case State::Csi:
    case State::CsiSkip:
    case State::LinuxFunction:
    case State::X10Report:
      return kSequenceTimeout;
    default:
      return kEscapeTimeout;
  }
}

void KeyDecoder::Expire(std::vector<DecodedInput>& out) {
  switch (state_) {
    case State::Escape: out.push_back(Key(kEsc)); break;
    case State::EscapeO: out.push_back(AltLetter('o')); break;
    case State::EscapeP: out.push_back(AltLetter('p')); break;
    default: break;  // a cut-off sequence (ESC [ alone too), string or character: dropped
  }
  Reset();
}

void KeyDecoder::Reset() {
  state_ = State::Ground;
  parameters_.clear();
  utf8Left_ = 0;
  x10Count_ = 0;
}

}  // namespace console
