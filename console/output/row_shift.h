#pragma once
// Finding rows that a redraw merely shifted (the viewer's Up and Down, a page
// that scrolled), so that the terminal can move them instead of having them
// painted again. Pure; the caller supplies the rows and the costs.
//
// For every shift d (rows moving up by d, or down by -d) the runs of
// consecutive rows whose new content equals what the terminal shows d rows
// lower (higher) are candidates. A run and the rows the shift brings in form
// a scroll region; its gain is what painting the run and the incoming rows
// would cost now, less what the incoming rows cost once they come in blank,
// less the scroll itself. The candidate with the largest positive gain wins.
// A candidate whose rows all show the right content already gains nothing.
// Costs are asked for only as far as the answer depends on them: a row's
// cost to keep only when it needs paint, and the last candidate's rows only
// until it beats the best before it, from their floors (and the incoming
// rows' ceilings) first when those already show it does. Candidates are
// made one ahead of the one being priced, so none needs memory of its own.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "console/screen_cell.h"

namespace console {

struct RowShift {
  int top;
  int bottom;
  int lines;  // > 0: the region's rows move up; < 0: down
  friend bool operator==(const RowShift&, const RowShift&) = default;
};

// What FindRowShift asks of `Rows`, rows numbered 1-25:
//   bool Dirty(int row)           the row needs paint (the others cost nothing to keep)
//   bool Movable(int row)         it may lie inside a scroll region
//   bool Same(int row, int from)  its new content equals what the terminal shows in row `from`
//   std::size_t Keep(int row)     bytes to paint it over what the terminal shows
//   std::size_t Fresh(int row)    bytes to paint it over a row that came in blank
//   std::size_t Shift(const RowShift&)  bytes of the scroll itself
//   bool HasFloors(), std::size_t KeepAtLeast(int row)      a floor under Keep, if any
//   bool HasCeilings(), std::size_t FreshAtMost(int row)    a ceiling over Fresh, if any
// Only the shifts listed are tried (in rising order).
template <class Rows>
std::optional<RowShift> FindRowShift(Rows& rows, std::span<const int> shifts);

// The same questions as functions, for callers that have them so.
struct RowCosts {
  std::function<std::size_t(int row)> keep;
  std::function<std::size_t(int row)> keepAtLeast;  // may be left empty
  std::function<std::size_t(int row)> fresh;
  std::function<std::size_t(int row)> freshAtMost;  // may be left empty
  std::function<std::size_t(const RowShift&)> shift;
  std::array<bool, kRows + 1> dirty{};
  std::array<bool, kRows + 1> movable{};
};

std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::span<const int> shifts);

namespace row_shift {

// A run of rows that match `lines` rows away, and the rows the shift brings in.
struct Candidate {
  int lines;
  int start;
  int end;
  int firstNew;
  int lastNew;
  RowShift Shift() const { return lines > 0 ? RowShift{start, lastNew, lines} : RowShift{firstNew, end, lines}; }
};

// The candidates that have a row needing paint, shift by shift, one at a time.
template <class Rows>
class Candidates {
 public:
  Candidates(Rows& rows, std::span<const int> shifts) : rows_(rows), shifts_(shifts) {}

  std::optional<Candidate> Next() {
    for (; shift_ < shifts_.size(); ++shift_, row_ = 1) {
      const int d = shifts_[shift_];
      if (d == 0 || d <= -kRows || d >= kRows) continue;
      auto matches = [&](int row) {
        const int from = row + d;
        return from >= 1 && from <= kRows && rows_.Movable(row) && rows_.Same(row, from);
      };
      while (row_ <= kRows) {
        if (!matches(row_)) {
          ++row_;
          continue;
        }
        const int start = row_;
        while (row_ <= kRows && matches(row_)) ++row_;
        const int end = row_ - 1;
        // The rows that come in: below the run when moving up, above it when down.
        const Candidate candidate{d, start, end, d > 0 ? end + 1 : start + d, d > 0 ? end + d : start - 1};
        bool regionMovable = true;
        bool dirty = false;
        for (int r = start; r <= end; ++r) dirty = dirty || rows_.Dirty(r);
        for (int r = candidate.firstNew; r <= candidate.lastNew; ++r) {
          regionMovable = regionMovable && rows_.Movable(r);
          dirty = dirty || rows_.Dirty(r);
        }
        if (regionMovable && dirty) return candidate;
      }
    }
    return std::nullopt;
  }

 private:
  Rows& rows_;
  std::span<const int> shifts_;
  std::size_t shift_ = 0;
  int row_ = 1;
};

// Whether keeping the candidate's rows as they are costs more than `needed`
// by the rows' floors alone.
template <class Rows>
bool FloorExceeds(const Candidate& c, Rows& rows, std::size_t needed) {
  std::size_t floor = 0;
  auto add = [&](int r) {
    if (rows.Dirty(r)) floor += rows.KeepAtLeast(r);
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

}  // namespace row_shift

template <class Rows>
std::optional<RowShift> FindRowShift(Rows& rows, std::span<const int> shifts) {
  using row_shift::Candidate;
  row_shift::Candidates<Rows> candidates(rows, shifts);
  auto keep = [&](int r) { return rows.Dirty(r) ? rows.Keep(r) : std::size_t{0}; };
  std::optional<RowShift> best;
  std::size_t bestGain = 0;
  for (std::optional<Candidate> next = candidates.Next(); next;) {
    const Candidate c = *next;
    next = candidates.Next();
    const std::size_t shift = rows.Shift(c.Shift());
    auto after = [&](auto fresh) {
      std::size_t bytes = shift;
      for (int r = c.firstNew; r <= c.lastNew; ++r) bytes += fresh(r);
      return bytes;
    };
    // The last candidate only has to beat the best so far, not to be priced.
    const bool last = !next;
    const bool floors = last && rows.HasFloors();
    if (floors && rows.HasCeilings() &&
        row_shift::FloorExceeds(c, rows, after([&](int r) { return rows.FreshAtMost(r); }) + bestGain)) {
      best = c.Shift();
      break;
    }
    const std::size_t shifted = after([&](int r) { return rows.Fresh(r); });
    const std::size_t needed = shifted + bestGain;
    if (floors && row_shift::FloorExceeds(c, rows, needed)) {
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
