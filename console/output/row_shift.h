#pragma once
// Finding rows that a redraw merely shifted (the viewer's Up and Down, a page
// that scrolled), so that the terminal can move them instead of having them
// painted again. Pure; the screen writer supplies the rows and the costs.
//
// For every shift d (rows moving up by d, or down by -d) the runs of
// consecutive rows whose new content equals what the terminal shows d rows
// lower (higher) are candidates. A run and the rows the shift brings in form
// a scroll region; its gain is what painting the run and the incoming rows
// would cost now, less what the incoming rows cost once they come in blank,
// less the scroll itself. The candidate with the largest positive gain wins.
// A candidate whose rows all show the right content already gains nothing;
// when only one candidate is left, its rows' costs are added up only until
// the gain is positive.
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

struct RowCosts {
  // Indexed by row 1-25 (0 unused).
  std::array<std::size_t, kRows + 1> keep{};   // bytes to paint the row over what the terminal shows
  std::array<std::size_t, kRows + 1> fresh{};  // bytes to paint it over a row that came in blank
  std::array<bool, kRows + 1> movable{};       // may lie inside a scroll region
};

// The same costs, worked out only where needed: `keep(row)` is asked only
// for rows marked `dirty` (the others show the right content already and
// cost nothing to keep), `fresh(row)` only for rows a candidate shift
// brings in, and either only as far as the answer depends on it.
struct LazyRowCosts {
  std::function<std::size_t(int row)> keep;
  std::function<std::size_t(int row)> fresh;
  std::array<bool, kRows + 1> dirty{};
  std::array<bool, kRows + 1> movable{};
};

// `same(row, from)`: the new content of `row` equals what the terminal
// shows in row `from`.
std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::size_t shiftCost);
// The same, trying only the shifts listed (in rising order), for a caller
// that already knows which shifts can match at all.
std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::size_t shiftCost, std::span<const int> shifts);
std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const LazyRowCosts& costs,
                                     std::size_t shiftCost, std::span<const int> shifts);

}  // namespace console
