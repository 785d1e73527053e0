#pragma once
// A cheap fingerprint of a row of 80 cells: rows with different prints
// certainly differ, so that finding a row shown elsewhere rules out most
// pairs at once; equal prints are confirmed cell by cell.
//
// The row's 160 bytes go as twenty 64-bit words into four independent
// lanes, word k into lane k mod 4: five rounds of four words.
#include <cstdint>
#include <span>

#include "console/screen_cell.h"

namespace console {

class FingerprintLanes {
 public:
  static constexpr int kRounds = kColumns * 2 / 32;

  void Round(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3) {
    lane0_ = (lane0_ ^ w0) * kMix;
    lane1_ = (lane1_ ^ w1) * kMix;
    lane2_ = (lane2_ ^ w2) * kMix;
    lane3_ = (lane3_ ^ w3) * kMix;
  }
  // After kRounds rounds.
  std::uint64_t Print() const {
    const std::uint64_t hash =
        lane0_ ^ (lane1_ << 1 | lane1_ >> 63) ^ (lane2_ << 2 | lane2_ >> 62) ^ (lane3_ << 3 | lane3_ >> 61);
    return hash ^ (hash >> 29);
  }

 private:
  static constexpr std::uint64_t kMix = 0xFF51AFD7ED558CCDull;
  std::uint64_t lane0_ = 0x9E3779B97F4A7C15ull;
  std::uint64_t lane1_ = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t lane2_ = 0x165667B19E3779F9ull;
  std::uint64_t lane3_ = 0x27D4EB2F165667C5ull;
};

std::uint64_t RowFingerprint(std::span<const ScreenCell, kColumns> cells);

}  // namespace console
