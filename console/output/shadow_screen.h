#pragma once
// The shadow screen: what the terminal shows in the 80 x 25 cells, as far as
// the writer knows it. Each cell holds either a known cell (the writer put
// it there, or a scroll brought an erased row in while the colours in force
// were known), the user's earlier output (there since the program started;
// it is left alone while the model leaves the cell untouched), or unknown
// content (anything; it must be painted before it can be relied on).
//
// It also keeps each known row's fingerprint, worked out when first asked
// and carried along when a scroll moves the row, so that rows shown
// elsewhere are found cheaply; and it moves its cells exactly as a scroll
// of the terminal moves them.
//
// Promises: the shadow never claims a cell the terminal may not show; a
// fingerprint is only given for the cells the row holds now. It writes no
// bytes and knows nothing of escape sequences.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "console/model/screen_model.h"
#include "console/screen_cell.h"

namespace console {

// Cheap fingerprint of a row of 80 cells, to rule out most row pairs at once.
std::uint64_t RowFingerprint(std::span<const ScreenCell, kColumns> cells);

class ShadowScreen {
 public:
  enum class Holds : std::uint8_t { Earlier, Known, Unknown };

  // Every cell the user's earlier output (`earlierOutput`), or unknown.
  explicit ShadowScreen(bool earlierOutput);

  Holds HoldsAt(int index) const {
    return RowKnown(index / kColumns + 1) ? Holds::Known : holds_[static_cast<std::size_t>(index)];
  }
  const ScreenCell& ShownAt(int index) const { return shown_[static_cast<std::size_t>(index)]; }
  std::span<const ScreenCell, kColumns> ShownRow(int row) const {
    return std::span<const ScreenCell, kColumns>(&shown_[static_cast<std::size_t>(CellIndex(row, 1))], kColumns);
  }
  // Every cell of the row known.
  bool RowKnown(int row) const { return summaries_[static_cast<std::size_t>(row)].allKnown; }
  bool RowHasEarlierOutput(int row) const { return summaries_[static_cast<std::size_t>(row)].anyEarlier; }
  // The row is known and shows the model's cells.
  bool RowShows(const ScreenModel& model, int row) const;
  // Whether the terminal must be given the model's cell at `index`: unknown,
  // known but different, or earlier output the model has written over.
  bool NeedsPaint(const ScreenModel& model, int index) const {
    const auto i = static_cast<std::size_t>(index);
    const Holds holds = HoldsAt(index);
    if (holds == Holds::Earlier) return !model.Untouched(index);
    return holds == Holds::Unknown || !(shown_[i] == model.Cells()[i]);
  }
  // The fingerprint of a known row's cells.
  std::uint64_t Fingerprint(int row);

  // Everything becomes unknown.
  void ForgetAll();
  void ForgetRows(int top, int bottom);
  // The row once the model's row has been painted over it: the model's
  // cells everywhere but where earlier output stays (untouched cells).
  void Settle(const ScreenModel& model, int row);
  // Rows top..bottom moved up by `lines` (down when negative); the rows
  // that came in show `incoming`, or are unknown without it.
  void Scroll(int top, int bottom, int lines, std::optional<ScreenCell> incoming);

 private:
  // What a row's cells hold, in short: asked for several times a flush.
  struct RowSummary {
    bool allKnown = false;
    bool anyEarlier = false;
  };
  // Works out the row's summary from its cells.
  void Summarize(int row);

  // Not kept for a row whose cells are all known (its summary says so): a
  // scroll or a paint of such a row leaves its cells here as they were. A
  // change that leaves a row not all known writes all of its cells here.
  std::array<Holds, kCellCount> holds_{};
  std::array<ScreenCell, kCellCount> shown_{};
  std::array<std::optional<std::uint64_t>, kRows + 1> fingerprints_{};  // rows 1-25
  std::array<RowSummary, kRows + 1> summaries_{};                      // rows 1-25
};

}  // namespace console
