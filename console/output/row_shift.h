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
// A candidate whose rows all show the right content already gains nothing.
// Costs are asked for only as far as the answer depends on them: a row's
// cost to keep only when it needs paint, and the last candidate's rows only
// until it beats the best before it, from their floors (and the incoming
// rows' ceilings) first when those already show it does.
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

// Rows are numbered 1-25 (index 0 unused).
struct RowCosts {
  std::function<std::size_t(int row)> keep;   // bytes to paint the row over what the terminal shows
  std::function<std::size_t(int row)> keepAtLeast;  // a floor under `keep`; may be left empty
  std::function<std::size_t(int row)> fresh;  // bytes to paint it over a row that came in blank
  std::function<std::size_t(int row)> freshAtMost;  // a ceiling over `fresh`; may be left empty
  std::function<std::size_t(const RowShift&)> shift;  // bytes of the scroll itself
  std::array<bool, kRows + 1> dirty{};    // needs paint (the others cost nothing to keep)
  std::array<bool, kRows + 1> movable{};  // may lie inside a scroll region
};

// `same(row, from)`: the new content of `row` equals what the terminal
// shows in row `from`. Only the shifts listed are tried (in rising order).
std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::span<const int> shifts);

}  // namespace console
