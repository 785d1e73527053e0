/*
 * Compares a row's cells with what the terminal holds, records the result as one state a cell, and
 * gathers the cells to paint into two words of bits. The later functions read cells, some with
 * their states, to tell whether plain text can go out as it is, where the blank end of a row
 * begins and how many glyphs must be painted. With SSE2 a cell is one 16-bit lane, so eight are
 * handled at once; the plain loops must give the same answers. Columns passed in or returned count
 * from 1, array indexes from 0.
 */
#include "console/output/cell_states.h"

#include <cstdint>
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace console {
namespace {

// The vector code depends on these sizes: eight cells fill one 16-byte register, and their eight
// states fill half of one.
static_assert(sizeof(ScreenCell) == 2 && sizeof(CellState) == 1);
// StoreEight writes the numbers 0 and 1 straight into the states, so these two values can't be
// changed alone.
static_assert(static_cast<int>(CellState::Same) == 0 && static_cast<int>(CellState::Paint) == 1,
              "a state is whether the cell differs");
// Steps of eight then end exactly at the row's end, with no remainder to handle and no read past
// it.
static_assert(kColumns % 8 == 0);

#if defined(__SSE2__)
// Reads 16 bytes whatever the caller wants of them, so eight cells must exist from `cells` on;
// they need not be aligned.
__m128i LoadEight(const ScreenCell* cells) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)); }

// Eight states from a comparison's lanes: 1 where they differ.
void StoreEight(__m128i equalLanes, CellState* states) {
  // An equal lane is all ones and clears the 1; a differing lane is zero and lets it through.
  const __m128i differ = _mm_andnot_si128(equalLanes, _mm_set1_epi16(1));
  // Packing narrows the eight lanes to bytes, and only the low eight bytes are stored, so the
  // states after these stay untouched.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(states), _mm_packus_epi16(differ, differ));
}
#else
bool LooksBlank(std::uint8_t character) { return character == 32 || character == 0; }
#endif

}  // namespace

void MarkOverShown(RowCells cells, RowCells shown, std::array<CellState, kColumns>& states) {
#if defined(__SSE2__)
  for (std::size_t c = 0; c < kColumns; c += 8) {
    StoreEight(_mm_cmpeq_epi16(LoadEight(&cells[c]), LoadEight(&shown[c])), &states[c]);
  }
#else
  for (std::size_t c = 0; c < kColumns; ++c) states[c] = cells[c] == shown[c] ? CellState::Same : CellState::Paint;
#endif
}

void MarkOverBlank(RowCells cells, std::optional<ScreenCell> blank, std::array<CellState, kColumns>& states) {
  if (!blank) {
    states.fill(CellState::Paint);
    return;
  }
#if defined(__SSE2__)
  std::uint16_t lane = 0;
  // Copying the cell as it lies in memory keeps its two bytes in the order of the loaded cells, so
  // one comparison covers character and attribute.
  std::memcpy(&lane, &*blank, sizeof lane);
  const __m128i blanks = _mm_set1_epi16(static_cast<short>(lane));
  for (std::size_t c = 0; c < kColumns; c += 8) StoreEight(_mm_cmpeq_epi16(LoadEight(&cells[c]), blanks), &states[c]);
#else
  for (std::size_t c = 0; c < kColumns; ++c) states[c] = cells[c] == *blank ? CellState::Same : CellState::Paint;
#endif
}

PaintColumns::PaintColumns(const std::array<CellState, kColumns>& states) {
  // Two 64-bit words must hold the row, the second not empty, and the SSE2 loop takes sixteen
  // states a step.
  static_assert(kColumns > 64 && kColumns <= 128 && kColumns % 16 == 0);
#if defined(__SSE2__)
  const __m128i paint = _mm_set1_epi8(static_cast<char>(CellState::Paint));
  for (std::size_t c = 0; c < kColumns; c += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&states[c]));
    // One bit a state, widened to 64 bits before the shift, which reaches 48 in the low word. The
    // step at index 64 starts again at bit 0 of the high word, which is column 65.
    const auto bits = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, paint)));
    if (c < 64) {
      low_ |= bits << c;
    } else {
      high_ |= bits << (c - 64);
    }
  }
#else
  for (std::size_t c = 0; c < kColumns; ++c) {
    if (states[c] != CellState::Paint) continue;
    if (c < 64) {
      low_ |= std::uint64_t{1} << c;
    } else {
      high_ |= std::uint64_t{1} << (c - 64);
    }
  }
#endif
}

bool OneColourAscii(RowCells cells, const std::array<CellState, kColumns>& states, int first, int last,
                    std::uint8_t attribute) {
#if defined(__SSE2__)
  // The attribute is the high byte of a lane, so it is compared in place, with the character
  // masked off.
  const __m128i attributes = _mm_set1_epi16(static_cast<short>(attribute << 8));
  const __m128i attributeBytes = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i characterBytes = _mm_set1_epi16(0x00FF);
  // The comparisons are strict and signed, hence 31 and 127 as limits. A masked character is
  // 0-255, never negative as a 16-bit number, so codes from 128 on fail the upper limit as they
  // should.
  const __m128i below = _mm_set1_epi16(32 - 1);
  const __m128i above = _mm_set1_epi16(126 + 1);
  const __m128i keep = _mm_set1_epi16(static_cast<short>(CellState::Keep));
  const __m128i zero = _mm_setzero_si128();
  // Eight cells at a time, from the eight that hold `first`; the bits of
  // the cells outside the columns asked about are let through.
  for (int start = (first - 1) / 8 * 8; start < last; start += 8) {
    const auto c = static_cast<std::size_t>(start);
    const __m128i eight = LoadEight(&cells[c]);
    const __m128i character = _mm_and_si128(eight, characterBytes);
    __m128i states8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&states[c]));
    // States are bytes and cells are lanes of two; widening the states lines each up with its
    // cell.
    states8 = _mm_unpacklo_epi8(states8, zero);
    const __m128i good = _mm_andnot_si128(
        _mm_cmpeq_epi16(states8, keep),
        _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(eight, attributeBytes), attributes),
                      _mm_and_si128(_mm_cmpgt_epi16(character, below), _mm_cmplt_epi16(character, above))));
    // Two mask bits a cell; those of columns start + 1 ... start + 8.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(good));
    const int from = std::max(first, start + 1) - (start + 1);
    const int to = std::min(last, start + 8) - (start + 1);
    // With first 11 and last 14, start is 8, from is 2 and to is 5: four cells, eight bits,
    // shifted by four, giving 0xFF0. All eight cells give 0xFFFF.
    const unsigned wanted = ((1u << (2 * (to - from + 1))) - 1) << (2 * from);
    if ((mask & wanted) != wanted) return false;
  }
  return true;
#else
  for (int column = first; column <= last; ++column) {
    const auto c = static_cast<std::size_t>(column - 1);
    if (cells[c].attribute != attribute || states[c] == CellState::Keep || cells[c].character < 32 ||
        cells[c].character > 126) {
      return false;
    }
  }
  return true;
#endif
}

int BlanksFrom(RowCells cells, const std::array<CellState, kColumns>& states, std::uint8_t attribute) {
#if defined(__SSE2__)
  // Unlike in OneColourAscii, the lanes are shifted down by eight before the comparison, so the
  // attribute stands in the low byte here.
  const __m128i attributes = _mm_set1_epi16(static_cast<short>(attribute));
  const __m128i characterBytes = _mm_set1_epi16(0x00FF);
  const __m128i space = _mm_set1_epi16(32);
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<short>(CellState::Keep));
  // Eight cells at a time from the end, to the first that is not such a blank.
  for (int start = kColumns - 8; start >= 0; start -= 8) {
    const auto c = static_cast<std::size_t>(start);
    const __m128i eight = LoadEight(&cells[c]);
    const __m128i character = _mm_and_si128(eight, characterBytes);
    const __m128i states8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&states[c])), zero);
    const __m128i blank = _mm_andnot_si128(
        _mm_cmpeq_epi16(states8, keep),
        _mm_and_si128(_mm_cmpeq_epi16(_mm_srli_epi16(eight, 8), attributes),
                      _mm_or_si128(_mm_cmpeq_epi16(character, space), _mm_cmpeq_epi16(character, zero))));
    const auto others = static_cast<unsigned>(~_mm_movemask_epi8(blank) & 0xFFFF);  // two bits a cell
    // The highest set bit belongs to the last cell that is no such blank, and the answer is the
    // column after it. If that is column 78, start is 72 and the bit is 11: 72 + 5 + 2 = 79. A
    // failing last cell gives 72 + 7 + 2 = 81.
    if (others != 0) return start + (31 - std::countl_zero(others)) / 2 + 2;
  }
  return 1;
#else
  int tail = kColumns + 1;
  while (tail > 1) {
    // Columns from `tail` on are known to be blanks; the one before it, index tail - 2, is tried
    // next.
    const auto c = static_cast<std::size_t>(tail - 2);
    const std::uint8_t character = cells[c].character;
    if ((character != 32 && character != 0) || cells[c].attribute != attribute || states[c] == CellState::Keep) break;
    --tail;
  }
  return tail;
#endif
}

bool EightAsciiCharacters(const ScreenCell* cells, std::uint8_t attribute, char* out) {
#if defined(__SSE2__)
  const __m128i eight = LoadEight(cells);
  const __m128i character = _mm_and_si128(eight, _mm_set1_epi16(0x00FF));
  const __m128i good =
      _mm_and_si128(_mm_cmpeq_epi16(_mm_srli_epi16(eight, 8), _mm_set1_epi16(attribute)),
                    _mm_and_si128(_mm_cmpgt_epi16(character, _mm_set1_epi16(32 - 1)),
                                  _mm_cmplt_epi16(character, _mm_set1_epi16(126 + 1))));
  // All eight cells must pass before anything is written, so on false `out` is left as it was.
  if (_mm_movemask_epi8(good) != 0xFFFF) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(character, character));
  return true;
#else
  for (int i = 0; i < 8; ++i) {
    if (cells[i].attribute != attribute || cells[i].character < 32 || cells[i].character > 126) return false;
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(cells[i].character);
  return true;
#endif
}

std::size_t GlyphsToPaintOverShown(RowCells cells, RowCells shown) {
  std::size_t glyphs = 0;
#if defined(__SSE2__)
  const __m128i characters = _mm_set1_epi16(0x00FF);
  const __m128i space = _mm_set1_epi16(32);
  const __m128i zero = _mm_setzero_si128();
  __m128i counts = zero;  // a count in each lane
  for (std::size_t c = 0; c < kColumns; c += 8) {
    const __m128i wanted = LoadEight(&cells[c]);
    const __m128i character = _mm_and_si128(wanted, characters);
    // A cell costs nothing here when it is already shown or when it is a blank, which an erase
    // might cover.
    const __m128i skipped = _mm_or_si128(_mm_cmpeq_epi16(wanted, LoadEight(&shown[c])),
                                         _mm_or_si128(_mm_cmpeq_epi16(character, space), _mm_cmpeq_epi16(character, zero)));
    counts = _mm_add_epi16(counts, _mm_andnot_si128(skipped, _mm_set1_epi16(1)));
  }
  // No lane exceeds ten: the bytes summed are the lanes summed.
  const __m128i sums = _mm_sad_epu8(counts, zero);
  // The sum comes in two halves, one for each eight bytes of the counts, so both are added.
  glyphs = static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
  for (std::size_t c = 0; c < kColumns; ++c) {
    if (!(cells[c] == shown[c]) && !LooksBlank(cells[c].character)) ++glyphs;
  }
#endif
  return glyphs;
}

}  // namespace console
