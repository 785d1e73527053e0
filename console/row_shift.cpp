/*
 * Looks for the one vertical move of a block of rows that saves the most over leaving the rows
 * where they are. Each candidate distance is split into runs of matching rows, and each run is
 * priced together with the rows its move brings in. The result is empty when no move is cheaper.
 */
#include "row_shift.h"

namespace console {

std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::size_t shiftCost) {
  std::array<int, 2 * (kRows - 1)> every{};
  std::size_t count = 0;
  for (int d = -(kRows - 1); d <= kRows - 1; ++d) {
    if (d != 0) every[count++] = d;
  }
  return FindRowShift(same, costs, shiftCost, every);
}

std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::size_t shiftCost, std::span<const int> shifts) {
  std::optional<RowShift> best;
  std::size_t bestGain = 0;
  for (const int d : shifts) {
    if (d == 0 || d <= -kRows || d >= kRows) continue;
    auto matches = [&](int row) {
      const int from = row + d;
      // The bounds come first, so `same` is never asked about a row off the screen.
      return from >= 1 && from <= kRows && costs.movable[static_cast<std::size_t>(row)] && same(row, from);
    };
    for (int row = 1; row <= kRows;) {
      if (!matches(row)) {
        ++row;
        continue;
      }
      const int start = row;
      while (row <= kRows && matches(row)) ++row;
      const int end = row - 1;
      // The rows that come in: below the run when moving up, above it when down.
      const int firstNew = d > 0 ? end + 1 : start + d;
      // Run 3-10 with d = 2 brings in rows 11-12; run 5-10 with d = -2 brings in 3-4.
      const int lastNew = d > 0 ? end + d : start - 1;
      bool regionMovable = true;
      std::size_t before = 0;
      std::size_t after = shiftCost;
      for (int r = start; r <= end; ++r) before += costs.keep[static_cast<std::size_t>(r)];
      for (int r = firstNew; r <= lastNew; ++r) {
        regionMovable = regionMovable && costs.movable[static_cast<std::size_t>(r)];
        before += costs.keep[static_cast<std::size_t>(r)];
        after += costs.fresh[static_cast<std::size_t>(r)];
      }
      // The costs are unsigned, so `before > after` must hold before subtracting. Equal gains keep
      // the earlier candidate.
      if (regionMovable && before > after && before - after > bestGain) {
        bestGain = before - after;
        best = RowShift{d > 0 ? start : firstNew, d > 0 ? lastNew : end, d};
      }
    }
  }
  return best;
}

}  // namespace console
