#include "console/output/row_shift.h"

#include <vector>

namespace console {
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

template <class Table>
auto At(const Table& table, int row) {
  return table[static_cast<std::size_t>(row)];
}

// The candidates that have a row needing paint, shift by shift.
std::vector<Candidate> Candidates(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                  std::span<const int> shifts) {
  std::vector<Candidate> live;
  for (const int d : shifts) {
    if (d == 0 || d <= -kRows || d >= kRows) continue;
    auto matches = [&](int row) {
      const int from = row + d;
      return from >= 1 && from <= kRows && At(costs.movable, row) && same(row, from);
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
      for (int r = start; r <= end; ++r) dirty = dirty || At(costs.dirty, r);
      for (int r = candidate.firstNew; r <= candidate.lastNew; ++r) {
        regionMovable = regionMovable && At(costs.movable, r);
        dirty = dirty || At(costs.dirty, r);
      }
      if (regionMovable && dirty) live.push_back(candidate);
    }
  }
  return live;
}

// Whether keeping the candidate's rows as they are costs more than `needed`
// by the rows' floors alone.
bool FloorExceeds(const Candidate& c, const RowCosts& costs, std::size_t needed) {
  std::size_t floor = 0;
  auto add = [&](int r) {
    if (At(costs.dirty, r)) floor += costs.keepAtLeast(r);
    return floor > needed;
  };
  for (int r = c.firstNew; r <= c.lastNew; ++r) {
    if (add(r)) return true;
  }
  for (int r = c.start; r <= c.end; ++r) {
    if (add(r)) return true;
  }
  return false;
}

}  // namespace

std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::span<const int> shifts) {
  const std::vector<Candidate> live = Candidates(same, costs, shifts);
  auto keep = [&](int r) { return At(costs.dirty, r) ? costs.keep(r) : std::size_t{0}; };
  std::optional<RowShift> best;
  std::size_t bestGain = 0;
  for (std::size_t i = 0; i < live.size(); ++i) {
    const Candidate& c = live[i];
    const std::size_t shift = costs.shift(c.Shift());
    auto after = [&](const std::function<std::size_t(int row)>& fresh) {
      std::size_t bytes = shift;
      for (int r = c.firstNew; r <= c.lastNew; ++r) bytes += fresh(r);
      return bytes;
    };
    // The last candidate only has to beat the best so far, not to be priced.
    const bool last = i + 1 == live.size();
    const bool floors = last && costs.keepAtLeast;
    if (floors && costs.freshAtMost && FloorExceeds(c, costs, after(costs.freshAtMost) + bestGain)) {
      best = c.Shift();
      break;
    }
    const std::size_t shifted = after(costs.fresh);
    const std::size_t needed = shifted + bestGain;
    if (floors && FloorExceeds(c, costs, needed)) {
      best = c.Shift();
      break;
    }
    std::size_t before = 0;
    for (int r = c.firstNew; r <= c.lastNew && !(last && before > needed); ++r) before += keep(r);
    for (int r = c.start; r <= c.end && !(last && before > needed); ++r) before += keep(r);
    if (before > needed) {
      bestGain = before - shifted;
      best = c.Shift();
    }
  }
  return best;
}

}  // namespace console
