/*
 * Tracks per cell what the terminal shows, with one bit per row to sum it up so that whole rows
 * are judged without reading their cells. Settle records a painted row, Scroll moves rows as the
 * terminal did, and the Forget methods drop knowledge. The row bits outrank the per-cell states:
 * where a row's known bit is set, its entries in holds_ may be stale, so code that clears that bit
 * must leave holds_ right for the whole row. Shown cells and fingerprints likewise count only
 * while their bits say so.
 */
#include "console/output/shadow_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

auto RowStart(int row) { return static_cast<std::ptrdiff_t>(CellIndex(row, 1)); }

// Eight cells at a time.
void FillRow(ScreenCell* row, ScreenCell cell) {
  std::array<ScreenCell, 8> eight;
  eight.fill(cell);
  // A width that is no multiple of eight would make the last copy run past the row.
  static_assert(kColumns % 8 == 0);
  for (int column = 0; column < kColumns; column += 8) std::memcpy(row + column, eight.data(), sizeof eight);
}

}  // namespace

ShadowScreen::ShadowScreen(bool earlierOutput) {
  holds_.fill(earlierOutput ? Holds::Earlier : Holds::Unknown);
  for (int row = 1; row <= kRows; ++row) Summarize(row);
}

// Reads holds_, so it may be called only when all of the row's entries there are current.
void ShadowScreen::Summarize(int row) {
  const auto first = holds_.begin() + RowStart(row);
  const bool allKnown = std::all_of(first, first + kColumns, [](Holds holds) { return holds == Holds::Known; });
  const bool anyEarlier = std::any_of(first, first + kColumns, [](Holds holds) { return holds == Holds::Earlier; });
  knownRows_ = allKnown ? knownRows_ | Bit(row) : knownRows_ & ~Bit(row);
  earlierRows_ = anyEarlier ? earlierRows_ | Bit(row) : earlierRows_ & ~Bit(row);
}

bool ShadowScreen::RowShows(const ScreenModel& model, int row) const {
  const auto first = static_cast<std::size_t>(RowStart(row));
  return RowKnown(row) && std::memcmp(&model.Cells()[first], &shown_[first], kColumns * sizeof(ScreenCell)) == 0;
}

std::uint64_t ShadowScreen::WorkOutFingerprint(int row) {
  std::uint64_t& fingerprint = fingerprints_[static_cast<std::size_t>(row)];
  fingerprint = RowFingerprint(ShownRow(row));
  printedRows_ |= Bit(row);
  return fingerprint;
}

void ShadowScreen::ShowsModelRow(const ScreenModel& model, int row) {
  fingerprints_[static_cast<std::size_t>(row)] = model.Fingerprint(row);
  printedRows_ |= Bit(row);
}

void ShadowScreen::ForgetAll() {
  holds_.fill(Holds::Unknown);
  // The old cells and fingerprints stay in place; with these bits clear they are not relied on.
  knownRows_ = earlierRows_ = printedRows_ = 0;
}

void ShadowScreen::ForgetRows(int top, int bottom) {
  // Needed even for rows that were known: once their bit is cleared, HoldsAt reads these entries
  // again.
  std::fill(holds_.begin() + RowStart(top), holds_.begin() + RowStart(bottom + 1), Holds::Unknown);
  for (int row = top; row <= bottom; ++row) {
    knownRows_ &= ~Bit(row);
    earlierRows_ &= ~Bit(row);
    printedRows_ &= ~Bit(row);
  }
}

void ShadowScreen::Settle(const ScreenModel& model, int row) {
  const int first = CellIndex(row, 1);
  if (!RowHasEarlierOutput(row)) {
    // Every cell becomes known.
    std::copy_n(&model.Cells()[static_cast<std::size_t>(first)], kColumns, &shown_[static_cast<std::size_t>(first)]);
    // Enough without touching holds_, since HoldsAt asks this bit first.
    knownRows_ |= Bit(row);
    ShowsModelRow(model, row);
    return;
  }
  // The cells are about to change, so the old fingerprint goes; if the row ends up all known,
  // Fingerprint works out a new one when asked.
  printedRows_ &= ~Bit(row);
  for (int index = first; index < first + kColumns; ++index) {
    const auto i = static_cast<std::size_t>(index);
    if (holds_[i] == Holds::Earlier && model.Untouched(index)) continue;
    holds_[i] = Holds::Known;
    shown_[i] = model.Cells()[i];
  }
  Summarize(row);
}

void ShadowScreen::Scroll(int top, int bottom, int lines, std::optional<ScreenCell> incoming) {
  // For rows 5 to 10 moved up by 2, four rows stay: from is 7 and to is 5. Moved down by 2, from
  // is 5 and to is 7. Zero or less means that the whole region is replaced.
  const int moved = bottom - top + 1 - std::abs(lines);
  // The rows that stay in the region, from and to.
  const int from = lines > 0 ? top + lines : top;
  const int to = lines > 0 ? top : top - lines;
  if (moved > 0) {
    std::memmove(&shown_[static_cast<std::size_t>(RowStart(to))], &shown_[static_cast<std::size_t>(RowStart(from))],
                 static_cast<std::size_t>(moved) * kColumns * sizeof(ScreenCell));
    std::memmove(&fingerprints_[static_cast<std::size_t>(to)], &fingerprints_[static_cast<std::size_t>(from)],
                 static_cast<std::size_t>(moved) * sizeof(std::uint64_t));
    auto move = [&](int row) {
      const int source = row - to + from;
      // A known row needs no copy, as its bit is carried along below.
      if ((knownRows_ & Bit(source)) == 0) {
        std::copy_n(holds_.begin() + RowStart(source), kColumns, holds_.begin() + RowStart(row));
      }
    };
    // In the order that reads each row before it is written over.
    if (lines > 0) {
      for (int row = to; row < to + moved; ++row) move(row);
    } else {
      for (int row = to + moved - 1; row >= to; --row) move(row);
    }
  }
  // The region's bits, moved like its rows, and those of the rows that came in.
  const std::uint32_t region = ((std::uint32_t{1} << (bottom - top + 1)) - 1) << top;
  // In the example of rows 5 to 10 up by 2, region is 0x7E0, stay 0x1E0 (rows 5 to 8) and
  // incomingRows 0x600 (rows 9 and 10).
  const std::uint32_t stay = moved > 0 ? ((std::uint32_t{1} << moved) - 1) << to : 0;
  const std::uint32_t incomingRows = region & ~stay;
  auto shifted = [&](std::uint32_t bits) {
    const std::uint32_t inRegion = bits & region;
    // Masking with stay drops the rows pushed out of the region, whose bits would otherwise land
    // on rows outside it.
    const std::uint32_t movedBits = (lines > 0 ? inRegion >> lines : inRegion << -lines) & stay;
    return (bits & ~region) | movedBits;
  };
  // Only after the rows have moved, because move looks up source rows by their old bits.
  knownRows_ = shifted(knownRows_);
  earlierRows_ = shifted(earlierRows_);
  printedRows_ = shifted(printedRows_);
  for (int row = top; row <= bottom; ++row) {
    if ((incomingRows & Bit(row)) == 0) continue;
    if (incoming) {
      knownRows_ |= Bit(row);
      FillRow(&shown_[static_cast<std::size_t>(RowStart(row))], *incoming);
      // A row of blanks has the print of the last such row, most often.
      if (!(blank_ && blank_->cell == *incoming)) {
        blank_ = Blank{*incoming, RowFingerprint(ShownRow(row))};
      }
      fingerprints_[static_cast<std::size_t>(row)] = blank_->print;
      printedRows_ |= Bit(row);
    } else {
      // The shift left these rows' bits clear, so their states must be written out here.
      std::fill_n(holds_.begin() + RowStart(row), kColumns, Holds::Unknown);
    }
  }
}

}  // namespace console
