#pragma once
// The shadow screen: what the terminal shows in the 80 x 25 cells, as far as
// the writer knows it. Each cell holds either a known cell (the writer put
// it there, or a scroll brought an erased row in while the colours in force
// were known), the user's earlier output (there since the program started;
// it is left alone while the model leaves the cell untouched), or unknown
// content (anything; it must be painted before it can be relied on).
//
// It also keeps each known row's fingerprint, taken from the model when a
// row is painted whole, worked out when first asked otherwise, and carried
// along when a scroll moves the row, so that rows shown elsewhere are found
// cheaply; and it moves its cells exactly as a scroll of the terminal
// moves them.
//
// Promises: the shadow never claims a cell the terminal may not show; a
// fingerprint is only given for the cells the row holds now. It writes no
// bytes and knows nothing of escape sequences.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "console/model/row_fingerprint.h"
#include "console/model/screen_model.h"
#include "console/screen_cell.h"

namespace console {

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
  bool RowKnown(int row) const { return (knownRows_ & Bit(row)) != 0; }
  bool RowHasEarlierOutput(int row) const { return (earlierRows_ & Bit(row)) != 0; }
  // The rows with a cell not known, and those with a cell of earlier
  // output, row r as bit r.
  std::uint32_t RowsNotAllKnown() const { return ~knownRows_ & kAllRows; }
  std::uint32_t RowsWithEarlierOutput() const { return earlierRows_; }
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
  std::uint64_t Fingerprint(int row) {
    if ((printedRows_ & Bit(row)) != 0) return fingerprints_[static_cast<std::size_t>(row)];
    return WorkOutFingerprint(row);
  }
  // Everything becomes unknown.
  void ForgetAll();
  void ForgetRows(int top, int bottom);
  // The row once the model's row has been painted over it: the model's
  // cells everywhere but where earlier output stays (untouched cells). A
  // row that ends up all the model's takes the model's fingerprint.
  void Settle(const ScreenModel& model, int row);
  // Rows top..bottom moved up by `lines` (down when negative); the rows
  // that came in show `incoming`, or are unknown without it.
  void Scroll(int top, int bottom, int lines, std::optional<ScreenCell> incoming);

 private:
  static_assert(kRows < 32, "a row is a bit of a word");
  static constexpr std::uint32_t kAllRows = ((std::uint32_t{1} << kRows) - 1) << 1;
  static std::uint32_t Bit(int row) { return std::uint32_t{1} << row; }
  std::uint64_t WorkOutFingerprint(int row);
  // The row, known, shows the model's row: it takes the model's fingerprint.
  void ShowsModelRow(const ScreenModel& model, int row);
  // Works out the row's bits in knownRows_ and earlierRows_ from its cells.
  void Summarize(int row);

  // Not kept for a row whose cells are all known (knownRows_ says so): a
  // scroll or a paint of such a row leaves its cells here as they were. A
  // change that leaves a row not all known writes all of its cells here.
  std::array<Holds, kCellCount> holds_{};
  std::array<ScreenCell, kCellCount> shown_{};
  // What a row's cells hold, in short, row r as bit r: asked for several
  // times a flush.
  std::uint32_t knownRows_ = 0;    // every cell known
  std::uint32_t earlierRows_ = 0;  // some cell holds earlier output
  std::uint32_t printedRows_ = 0;  // the fingerprint is worked out
  std::array<std::uint64_t, kRows + 1> fingerprints_{};  // rows 1-25
  // The fingerprint of a row of one cell, as scrolls bring them in.
  struct Blank {
    ScreenCell cell;
    std::uint64_t print;
  };
  std::optional<Blank> blank_;
};

}  // namespace console
