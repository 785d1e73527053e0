#include "console/output/row_shift.h"

#include <vector>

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
  LazyRowCosts lazy;
  lazy.keep = [&costs](int row) { return costs.keep[static_cast<std::size_t>(row)]; };
  for (std::size_t r = 1; r <= kRows; ++r) lazy.dirty[r] = costs.keep[r] > 0;
  lazy.fresh = [&costs](int row) { return costs.fresh[static_cast<std::size_t>(row)]; };
  lazy.movable = costs.movable;
  return FindRowShift(same, lazy, shiftCost, shifts);
}

namespace {

// A run of rows that match `lines` rows away, and the rows the shift brings in.
struct Candidate {
  int lines;
  int start;
  int end;
  int firstNew;
  int lastNew;
  RowShift Shift() const { return lines > 0 ? RowShift{start, lastNew, lines} : RowShift{firstNew, end, lines}; }
};

}  // namespace

std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const LazyRowCosts& costs,
                                     std::size_t shiftCost, std::span<const int> shifts) {
  auto at = [](const auto& table, int row) { return table[static_cast<std::size_t>(row)]; };
  std::vector<Candidate> live;  // candidates with a row that needs paint
  for (const int d : shifts) {
    if (d == 0 || d <= -kRows || d >= kRows) continue;
    auto matches = [&](int row) {
      const int from = row + d;
      return from >= 1 && from <= kRows && at(costs.movable, row) && same(row, from);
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
      const Candidate candidate{d, start, end, d > 0 ? end + 1 : start + d, d > 0 ? end + d : start - 1};
      bool regionMovable = true;
      bool dirty = false;
      for (int r = start; r <= end; ++r) dirty = dirty || at(costs.dirty, r);
      for (int r = candidate.firstNew; r <= candidate.lastNew; ++r) {
        regionMovable = regionMovable && at(costs.movable, r);
        dirty = dirty || at(costs.dirty, r);
      }
      if (regionMovable && dirty) live.push_back(candidate);
    }
  }
  auto after = [&](const Candidate& c) {
    std::size_t cost = shiftCost;
    for (int r = c.firstNew; r <= c.lastNew; ++r) cost += costs.fresh(r);
    return cost;
  };
  auto keep = [&](int r) { return at(costs.dirty, r) ? costs.keep(r) : std::size_t{0}; };
  if (live.size() == 1) {
    const Candidate& only = live.front();
    const std::size_t limit = after(only);
    std::size_t before = 0;
    for (int r = only.firstNew; r <= only.lastNew; ++r) {
      before += keep(r);
      if (before > limit) return only.Shift();
    }
    for (int r = only.start; r <= only.end; ++r) {
      before += keep(r);
      if (before > limit) return only.Shift();
    }
    return std::nullopt;
  }
  std::optional<RowShift> best;
  std::size_t bestGain = 0;
  for (const Candidate& c : live) {
    std::size_t before = 0;
    for (int r = c.start; r <= c.end; ++r) before += keep(r);
    for (int r = c.firstNew; r <= c.lastNew; ++r) before += keep(r);
    const std::size_t cost = after(c);
    if (before > cost && before - cost > bestGain) {
      bestGain = before - cost;
      best = c.Shift();
    }
  }
  return best;
}

}  // namespace console
