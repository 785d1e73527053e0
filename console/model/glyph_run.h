#pragma once
// Writing a run of glyphs into a row's cells, all in one attribute, as text
// mostly comes: many at a time while none of them lies below 32 (where
// every control byte does), byte by byte otherwise. The run ends before the
// first control byte. It also tells whether any cell took a new value, so
// that a row drawn again as it was counts as unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/byte_words.h"
#include "console/screen_cell.h"

namespace console {

struct GlyphRun {
  std::size_t placed = 0;  // glyphs written
  bool changed = false;    // some cell holds another value than before
};

// Up to `limit` bytes of `glyphs`, into `cells` in `attribute`, ending before
// the first byte `isControl` names.
template <class IsControl>
GlyphRun PutGlyphRun(ScreenCell* cells, const char* glyphs, std::size_t limit, std::uint8_t attribute,
                     IsControl isControl) {
  static_assert(sizeof(ScreenCell) == 2, "a cell is its character byte, then its attribute byte");
  std::size_t count = 0;
  bool changed = false;
#if defined(__SSE2__)
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  const __m128i below32 = _mm_set1_epi8(31);
  const __m128i zero = _mm_setzero_si128();
  __m128i difference = zero;
  auto place = [&](__m128i codes, ScreenCell* to) {
    auto* at = reinterpret_cast<__m128i*>(to);
    const __m128i first = _mm_unpacklo_epi8(codes, attributes);
    const __m128i second = _mm_unpackhi_epi8(codes, attributes);
    difference = _mm_or_si128(difference, _mm_xor_si128(first, _mm_loadu_si128(at)));
    difference = _mm_or_si128(difference, _mm_xor_si128(second, _mm_loadu_si128(at + 1)));
    _mm_storeu_si128(at, first);
    _mm_storeu_si128(at + 1, second);
  };
  // Thirty-two at a time, then sixteen.
  for (; count + 32 <= limit; count += 32) {
    const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + count));
    const __m128i more = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + count + 16));
    const __m128i low = _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(codes, below32), zero),
                                     _mm_cmpeq_epi8(_mm_subs_epu8(more, below32), zero));
    if (_mm_movemask_epi8(low) != 0) break;
    place(codes, cells + count);
    place(more, cells + count + 16);
  }
  for (; count + 16 <= limit; count += 16) {
    const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + count));
    // A byte of 31 or less saturates to 0.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(codes, below32), zero)) != 0) break;
    place(codes, cells + count);
  }
  changed = _mm_movemask_epi8(_mm_cmpeq_epi8(difference, zero)) != 0xFFFF;
#else
  for (; count + 8 <= limit && !AnyOfEightBelow32(glyphs + count); count += 8) {
    std::uint8_t codes[8];  // a copy, which no cell store can alias
    std::memcpy(codes, glyphs + count, sizeof codes);
    for (std::size_t i = 0; i < sizeof codes; ++i) {
      const ScreenCell cell{codes[i], attribute};
      changed = changed || !(cells[count + i] == cell);
      cells[count + i] = cell;
    }
  }
#endif
  for (; count < limit; ++count) {
    const auto code = static_cast<std::uint8_t>(glyphs[count]);
    if (isControl(code)) break;
    const ScreenCell cell{code, attribute};
    changed = changed || !(cells[count] == cell);
    cells[count] = cell;
  }
  return {count, changed};
}

}  // namespace console
