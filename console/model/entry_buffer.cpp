#include "console/model/entry_buffer.h"

#include <algorithm>

#include "console/key_codes.h"

// The buffer is never emptied between entries: each entry overwrites it from
// the start, so the recall keys (Ctrl+D, Ctrl+F) can copy the previous
// entry's characters that lie beyond what has been typed so far, up to its
// line end (the first byte below 32).

namespace console {

void EntryBuffer::Begin() {
  length_ = 0;
  limit_ = previousLength_ < 0 ? 0 : previousLength_ + 2;
}

void EntryBuffer::EraseOne(ScreenModel& screen) {
  if (length_ == 0) return;
  screen.EchoBackspace();
  screen.EchoGlyph(code::kBlank);
  screen.EchoBackspace();
  --length_;
}

bool EntryBuffer::RecallOne(ScreenModel& screen) {
  if (length_ >= limit_) return false;
  const std::uint8_t byte = bytes_[static_cast<std::size_t>(length_)];
  if (byte < code::kBlank) return false;
  screen.EchoGlyph(byte);
  ++length_;
  return true;
}

bool EntryBuffer::Take(std::string_view key, ScreenModel& screen) {
  if (key.size() != 1) return false;  // keys without a character code
  const auto typed = static_cast<std::uint8_t>(key[0]);
  switch (typed) {
    case code::kBackspace:
    case code::kCtrlS:
      EraseOne(screen);
      return false;
    case code::kEsc:
    case code::kCtrlA:
      while (length_ > 0) EraseOne(screen);
      return false;
    case code::kCtrlD:
      RecallOne(screen);
      return false;
    case code::kCtrlF:
      while (RecallOne(screen)) {
      }
      return false;
    case code::kEnter:
      screen.EchoLineEnd();
      bytes_[static_cast<std::size_t>(length_)] = control::kCarriageReturn;
      bytes_[static_cast<std::size_t>(length_) + 1] = control::kLineFeed;
      previousLength_ = length_;
      return true;
    default:
      break;
  }
  if (typed < code::kBlank || length_ >= kMaxCharacters) return false;
  bytes_[static_cast<std::size_t>(length_)] = typed;
  screen.EchoGlyph(typed);
  ++length_;
  limit_ = std::max(limit_, length_);
  return false;
}

std::string EntryBuffer::Text() const {
  return std::string(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::size_t>(length_));
}

}  // namespace console
