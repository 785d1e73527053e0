#pragma once
// Eight bytes tested at once for one below 32, where every control byte
// lies: text is mostly long runs without any, which then go by a word at a
// time.
#include <cstdint>
#include <cstring>

namespace console {

// Whether any of the eight bytes at `bytes` is below 32. Taking 32 from
// such a byte sets its top bit, which a byte of 128 or more has already;
// a borrow from the byte below only ever follows a byte below 32.
inline bool AnyOfEightBelow32(const void* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  constexpr std::uint64_t kEach32 = 0x2020202020202020ull;
  constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
  return ((word - kEach32) & ~word & kTopBits) != 0;
}

}  // namespace console
