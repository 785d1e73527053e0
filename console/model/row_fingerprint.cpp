/*
 * Reads a row's cells as raw bytes, feeds them in order to the mixing lanes 32 at a time, and
 * returns the lanes' folded hash.
 */
#include "console/model/row_fingerprint.h"

#include <cstring>

namespace console {

static_assert(sizeof(ScreenCell) == 2, "rows of cells are read as bytes");
static_assert(kColumns * sizeof(ScreenCell) == FingerprintLanes::kRounds * 32);

std::uint64_t RowFingerprint(std::span<const ScreenCell, kColumns> cells) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(cells.data());
  // Copying through memcpy avoids unaligned or aliased 64-bit reads of two-byte cells.
  auto word = [bytes](std::size_t offset) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  };
  FingerprintLanes lanes;
  for (std::size_t offset = 0; offset < kColumns * sizeof(ScreenCell); offset += 32) {
    lanes.Round(word(offset), word(offset + 8), word(offset + 16), word(offset + 24));
  }
  return lanes.Print();
}

}  // namespace console
