#include "console/output/row_shift.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace console {
namespace {

// Screens written as 25 letters, one per row: the letter names the row's
// content, '.' is a blank row, '#' a row of the user's earlier output.
struct ShiftCase {
  std::string name;
  std::string shown;
  std::string wanted;
  std::size_t rowCost;  // bytes to paint a row that is not blank
  std::optional<RowShift> expected;
};

// `floorPercent`: the floor under a row's keep cost, as a share of it;
// `ceilingPercent`: the ceiling over a fresh row's cost, likewise; none when
// negative.
std::optional<RowShift> Find(const ShiftCase& c, int floorPercent = -1, int ceilingPercent = -1) {
  RowCosts costs;
  auto wanted = [&c](int row) { return c.wanted[static_cast<std::size_t>(row - 1)]; };
  auto shown = [&c](int row) { return c.shown[static_cast<std::size_t>(row - 1)]; };
  costs.keep = [&](int row) { return wanted(row) == shown(row) ? 0 : (wanted(row) == '.' ? 4 : c.rowCost); };
  if (floorPercent >= 0) {
    costs.keepAtLeast = [&, floorPercent](int row) { return costs.keep(row) * static_cast<std::size_t>(floorPercent) / 100; };
  }
  costs.fresh = [&](int row) { return wanted(row) == '.' ? std::size_t{4} : c.rowCost; };
  if (ceilingPercent >= 0) {
    costs.freshAtMost = [&, ceilingPercent](int row) {
      return costs.fresh(row) * static_cast<std::size_t>(ceilingPercent) / 100;
    };
  }
  costs.shift = [](const RowShift&) { return std::size_t{20}; };
  for (int row = 1; row <= kRows; ++row) {
    costs.dirty[static_cast<std::size_t>(row)] = wanted(row) != shown(row);
    costs.movable[static_cast<std::size_t>(row)] = shown(row) != '#';
  }
  auto same = [&](int row, int from) { return wanted(row) == shown(from); };
  std::vector<int> every;
  for (int d = -(kRows - 1); d <= kRows - 1; ++d) {
    if (d != 0) every.push_back(d);
  }
  return FindRowShift(same, costs, every);
}

TEST(RowShift, FindsTheRowsARedrawMerelyMoved) {
  const std::vector<ShiftCase> cases = {
      {"whole screen up a line", "ABCDEFGHIJKLMNOPQRSTUVWXY", "BCDEFGHIJKLMNOPQRSTUVWXYz", 80, RowShift{1, 25, 1}},
      {"whole screen down a line", "ABCDEFGHIJKLMNOPQRSTUVWXY", "zABCDEFGHIJKLMNOPQRSTUVWX", 80, RowShift{1, 25, -1}},
      {"viewer rows 1-21 down a line, status rows kept", "ABCDEFGHIJKLMNOPQRSTU.st.",
       "BCDEFGHIJKLMNOPQRSTUV.sT.", 80, RowShift{1, 21, 1}},
      {"viewer rows 1-21 up three lines", "ABCDEFGHIJKLMNOPQRSTU.st.", "xyzABCDEFGHIJKLMNOPQR.st.", 80,
       RowShift{1, 21, -3}},
      {"window in the middle", "abcdeFGHIJKLMnopqrstuvwxy", "abcdeGHIJKLMXnopqrstuvwxy", 80, RowShift{6, 13, 1}},
      {"nothing changed", "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY", 80, std::nullopt},
      {"all new", "ABCDEFGHIJKLMNOPQRSTUVWXY", "abcdefghijklmnopqrstuvwxy", 80, std::nullopt},
      {"rows too cheap to be worth a scroll", "AB.......................", "B........................", 6,
       std::nullopt},
      {"a scroll that saves nothing is not made", "abcdeFGhijklmnopqrstuvwxy", "abcdeGXhijklmnopqrstuvwxy", 20,
       std::nullopt},
      {"a scroll that saves one byte is made", "abcdeFGhijklmnopqrstuvwxy", "abcdeGXhijklmnopqrstuvwxy", 21,
       RowShift{6, 7, 1}},
      {"of two moves the one that saves more", "ABCDEFGHIJKLMNOPQRSTUVWXY", "zABCDGHIJKLMNOPQRSTUVWXYw", 80,
       RowShift{6, 25, 1}},
      {"earlier output cannot be scrolled away", "#BCDEFGHIJKLMNOPQRSTUVWXY", "BCDEFGHIJKLMNOPQRSTUVWXYz", 80,
       RowShift{2, 25, 1}},
  };
  // Floors under the keep costs and ceilings over the fresh ones only spare
  // pricing: whatever they are, as long as they are floors and ceilings, the
  // same shift is found.
  for (const auto& [floorPercent, ceilingPercent] :
       std::vector<std::pair<int, int>>{{-1, -1}, {0, -1}, {50, -1}, {100, -1}, {100, 100}, {100, 150}, {50, 100},
                                        {0, 300}, {-1, 100}}) {
    for (const ShiftCase& c : cases) {
      const std::optional<RowShift> found = Find(c, floorPercent, ceilingPercent);
      const std::string name = c.name + ", floors at " + std::to_string(floorPercent) + " %, ceilings at " +
                               std::to_string(ceilingPercent) + " %";
      EXPECT_EQ(found.has_value(), c.expected.has_value()) << name;
      if (found && c.expected) {
        EXPECT_EQ(*found, *c.expected) << name << ": found rows " << found->top << "-" << found->bottom << " by "
                                       << found->lines;
      }
    }
  }
}

}  // namespace
}  // namespace console
