#include "console/model/row_fingerprint.h"

#include <cstring>

namespace console {

static_assert(sizeof(ScreenCell) == 2, "rows of cells are read as bytes");

// Eight bytes at a time, in four independent lanes.
std::uint64_t RowFingerprint(std::span<const ScreenCell, kColumns> cells) {
  constexpr std::size_t kBytes = kColumns * sizeof(ScreenCell);
  static_assert(kBytes % 32 == 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(cells.data());
  auto word = [bytes](std::size_t offset) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  };
  constexpr std::uint64_t kMix = 0xFF51AFD7ED558CCDull;
  std::uint64_t lane0 = 0x9E3779B97F4A7C15ull;
  std::uint64_t lane1 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t lane2 = 0x165667B19E3779F9ull;
  std::uint64_t lane3 = 0x27D4EB2F165667C5ull;
  for (std::size_t offset = 0; offset < kBytes; offset += 32) {
    lane0 = (lane0 ^ word(offset)) * kMix;
    lane1 = (lane1 ^ word(offset + 8)) * kMix;
    lane2 = (lane2 ^ word(offset + 16)) * kMix;
    lane3 = (lane3 ^ word(offset + 24)) * kMix;
  }
  const std::uint64_t hash =
      lane0 ^ (lane1 << 1 | lane1 >> 63) ^ (lane2 << 2 | lane2 >> 62) ^ (lane3 << 3 | lane3 >> 61);
  return hash ^ (hash >> 29);
}

}  // namespace console
