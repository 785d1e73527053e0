#include "console/output/shadow_screen.h"

#include <algorithm>
#include <cstring>

namespace console {
namespace {

auto RowStart(int row) { return static_cast<std::ptrdiff_t>(CellIndex(row, 1)); }

}  // namespace

static_assert(sizeof(ScreenCell) == 2, "rows of cells are compared as bytes");

// Eight bytes at a time, in four independent lanes.
std::uint64_t RowFingerprint(std::span<const ScreenCell, kColumns> cells) {
  constexpr std::size_t kBytes = kColumns * sizeof(ScreenCell);
  static_assert(kBytes % 32 == 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(cells.data());
  auto word = [bytes](std::size_t offset) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  };
  constexpr std::uint64_t kMix = 0xFF51AFD7ED558CCDull;
  std::uint64_t lane0 = 0x9E3779B97F4A7C15ull;
  std::uint64_t lane1 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t lane2 = 0x165667B19E3779F9ull;
  std::uint64_t lane3 = 0x27D4EB2F165667C5ull;
  for (std::size_t offset = 0; offset < kBytes; offset += 32) {
    lane0 = (lane0 ^ word(offset)) * kMix;
    lane1 = (lane1 ^ word(offset + 8)) * kMix;
    lane2 = (lane2 ^ word(offset + 16)) * kMix;
    lane3 = (lane3 ^ word(offset + 24)) * kMix;
  }
  const std::uint64_t hash =
      lane0 ^ (lane1 << 1 | lane1 >> 63) ^ (lane2 << 2 | lane2 >> 62) ^ (lane3 << 3 | lane3 >> 61);
  return hash ^ (hash >> 29);
}

ShadowScreen::ShadowScreen(bool earlierOutput) {
  holds_.fill(earlierOutput ? Holds::Earlier : Holds::Unknown);
  for (int row = 1; row <= kRows; ++row) Summarize(row);
}

void ShadowScreen::Summarize(int row) {
  const auto first = holds_.begin() + RowStart(row);
  RowSummary& summary = summaries_[static_cast<std::size_t>(row)];
  summary.allKnown = std::all_of(first, first + kColumns, [](Holds holds) { return holds == Holds::Known; });
  summary.anyEarlier = std::any_of(first, first + kColumns, [](Holds holds) { return holds == Holds::Earlier; });
}

bool ShadowScreen::RowShows(const ScreenModel& model, int row) const {
  const auto first = static_cast<std::size_t>(RowStart(row));
  return RowKnown(row) && std::memcmp(&model.Cells()[first], &shown_[first], kColumns * sizeof(ScreenCell)) == 0;
}

std::uint64_t ShadowScreen::Fingerprint(int row) {
  std::optional<std::uint64_t>& fingerprint = fingerprints_[static_cast<std::size_t>(row)];
  if (!fingerprint) fingerprint = RowFingerprint(ShownRow(row));
  return *fingerprint;
}

void ShadowScreen::ForgetAll() {
  holds_.fill(Holds::Unknown);
  fingerprints_.fill(std::nullopt);
  summaries_.fill(RowSummary{});
}

void ShadowScreen::ForgetRows(int top, int bottom) {
  std::fill(holds_.begin() + RowStart(top), holds_.begin() + RowStart(bottom + 1), Holds::Unknown);
  for (int row = top; row <= bottom; ++row) {
    fingerprints_[static_cast<std::size_t>(row)].reset();
    summaries_[static_cast<std::size_t>(row)] = RowSummary{};
  }
}

void ShadowScreen::Settle(const ScreenModel& model, int row) {
  const int first = CellIndex(row, 1);
  const auto r = static_cast<std::size_t>(row);
  fingerprints_[r].reset();
  if (!RowHasEarlierOutput(row)) {
    // Every cell becomes known.
    std::copy_n(&model.Cells()[static_cast<std::size_t>(first)], kColumns, &shown_[static_cast<std::size_t>(first)]);
    summaries_[r] = RowSummary{true, false};
    return;
  }
  for (int index = first; index < first + kColumns; ++index) {
    const auto i = static_cast<std::size_t>(index);
    if (holds_[i] == Holds::Earlier && model.Untouched(index)) continue;
    holds_[i] = Holds::Known;
    shown_[i] = model.Cells()[i];
  }
  Summarize(row);
}

void ShadowScreen::Scroll(int top, int bottom, int lines, std::optional<ScreenCell> incoming) {
  auto move = [&](int row) {
    const auto to = RowStart(row);
    const int from = row + lines;
    std::optional<std::uint64_t>& fingerprint = fingerprints_[static_cast<std::size_t>(row)];
    RowSummary& summary = summaries_[static_cast<std::size_t>(row)];
    if (from >= top && from <= bottom) {
      fingerprint = fingerprints_[static_cast<std::size_t>(from)];
      summary = summaries_[static_cast<std::size_t>(from)];
      if (!summary.allKnown) std::copy_n(holds_.begin() + RowStart(from), kColumns, holds_.begin() + to);
      std::copy_n(shown_.begin() + RowStart(from), kColumns, shown_.begin() + to);
    } else if (incoming) {
      fingerprint.reset();
      summary = RowSummary{true, false};
      std::fill_n(shown_.begin() + to, kColumns, *incoming);
    } else {
      fingerprint.reset();
      summary = RowSummary{};
      std::fill_n(holds_.begin() + to, kColumns, Holds::Unknown);
    }
  };
  if (lines > 0) {
    for (int row = top; row <= bottom; ++row) move(row);
  } else {
    for (int row = bottom; row >= top; --row) move(row);
  }
}

}  // namespace console
