/*
 * Runs the templated shift search for callers that hold their questions as std::function objects:
 * an adapter passes each question on to the matching function or flag array.
 */
#include "console/output/row_shift.h"

namespace console {
namespace {

// RowCosts as FindRowShift asks for them.
class CostFunctions {
 public:
  CostFunctions(const std::function<bool(int row, int from)>& same, const RowCosts& costs)
      : same_(same), costs_(costs) {}
  // Row numbers index directly, so entry 0 goes unused.
  bool Dirty(int row) const { return costs_.dirty[static_cast<std::size_t>(row)]; }
  bool Movable(int row) const { return costs_.movable[static_cast<std::size_t>(row)]; }
  bool Same(int row, int from) const { return same_(row, from); }
  std::size_t Keep(int row) const { return costs_.keep(row); }
  std::size_t Fresh(int row) const { return costs_.fresh(row); }
  std::size_t Shift(const RowShift& shift) const { return costs_.shift(shift); }
  // An empty std::function tests false and throws if called, so the search asks this before
  // KeepAtLeast.
  bool HasFloors() const { return static_cast<bool>(costs_.keepAtLeast); }
  std::size_t KeepAtLeast(int row) const { return costs_.keepAtLeast(row); }
  bool HasCeilings() const { return static_cast<bool>(costs_.freshAtMost); }
  std::size_t FreshAtMost(int row) const { return costs_.freshAtMost(row); }

 private:
  // Borrowed, not copied: the adapter must not outlive the caller's arguments.
  const std::function<bool(int row, int from)>& same_;
  const RowCosts& costs_;
};

}  // namespace

std::optional<RowShift> FindRowShift(const std::function<bool(int row, int from)>& same, const RowCosts& costs,
                                     std::span<const int> shifts) {
  // Named because the two-argument template takes a non-const reference.
  CostFunctions functions(same, costs);
  return FindRowShift(functions, shifts);
}

}  // namespace console
