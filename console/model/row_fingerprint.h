#pragma once
// A cheap fingerprint of a row of 80 cells: rows with different prints
// certainly differ, so that finding a row shown elsewhere rules out most
// pairs at once; equal prints are confirmed cell by cell.
#include <cstdint>
#include <span>

#include "console/screen_cell.h"

namespace console {

std::uint64_t RowFingerprint(std::span<const ScreenCell, kColumns> cells);

}  // namespace console
