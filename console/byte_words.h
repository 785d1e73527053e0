#pragma once
// Bytes tested many at once for one below 32, where every control byte
// lies: text is mostly long runs without any, which then go by a word (or
// sixteen bytes) at a time.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first byte of [begin, end) below 32; `end` when there is none.
inline const unsigned char* FirstBelow32(const unsigned char* begin, const unsigned char* end) {
#if defined(__SSE2__)
  const __m128i each31 = _mm_set1_epi8(31);
  const __m128i zero = _mm_setzero_si128();
  for (; end - begin >= 16; begin += 16) {
    // A byte of 31 or less saturates to 0.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    const int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(bytes, each31), zero));
    if (below != 0) return begin + std::countr_zero(static_cast<unsigned>(below));
  }
#else
  while (end - begin >= 8 && !AnyOfEightBelow32(begin)) begin += 8;
#endif
  while (begin != end && *begin >= 32) ++begin;
  return begin;
}

}  // namespace console
