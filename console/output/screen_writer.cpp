#include "console/output/screen_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "console/output/row_painter.h"
#include "console/output/row_shift.h"

// The steps of a flush are named in the header. What they share: the
// scroll region a scroll sets stays in force after the flush, so the next
// scroll of the same rows needs no new one (a viewer's every line down is
// then a single line feed), and the encoder's moves take it into account.
// The costs that decide whether a shift pays are the bytes the painter
// would send for each row: over what the terminal shows now, or over the
// blank row the scroll brings in, both from the state of a cursor coming
// from the row above.

namespace console {
namespace {

std::span<const ScreenCell, kColumns> ModelRow(const ScreenModel& model, int row) {
  return std::span<const ScreenCell, kColumns>(&model.Cells()[static_cast<std::size_t>(CellIndex(row, 1))], kColumns);
}

// The row as the painter sees it over what the shadow holds.
RowToPaint RowOverShadow(const ScreenModel& model, const ShadowScreen& shadow, int row) {
  RowToPaint paint{row, ModelRow(model, row), {}};
  if (shadow.RowKnown(row)) {
    // No earlier output and nothing unknown: only the cells decide.
    const std::span<const ScreenCell, kColumns> shown = shadow.ShownRow(row);
    for (std::size_t column = 0; column < kColumns; ++column) {
      paint.states[column] = paint.cells[column] == shown[column] ? CellState::Same : CellState::Paint;
    }
    return paint;
  }
  const int first = CellIndex(row, 1);
  for (int column = 0; column < kColumns; ++column) {
    const int index = first + column;
    CellState& state = paint.states[static_cast<std::size_t>(column)];
    if (shadow.HoldsAt(index) == ShadowScreen::Holds::Earlier && model.Untouched(index)) {
      state = CellState::Keep;
    } else {
      state = shadow.NeedsPaint(model, index) ? CellState::Paint : CellState::Same;
    }
  }
  return paint;
}

// The row as the painter would see it over a row that came in blank.
RowToPaint RowOverBlank(const ScreenModel& model, int row, std::optional<ScreenCell> incoming) {
  RowToPaint paint{row, ModelRow(model, row), {}};
  for (std::size_t column = 0; column < kColumns; ++column) {
    paint.states[column] = incoming && paint.cells[column] == *incoming ? CellState::Same : CellState::Paint;
  }
  return paint;
}

// The encoder as a cursor coming from the row above would leave it.
TerminalEncoder EnteringFromAbove(const RowToPaint& paint, const TerminalEncoder& encoder) {
  TerminalEncoder entering = encoder;
  entering.AssumeCursor(paint.row - 1, 0);
  return entering;
}

// What painting the row would cost with the cursor coming from the row above.
std::size_t CostFromAbove(const RowToPaint& paint, const TerminalEncoder& encoder) {
  return PaintCost(paint, EnteringFromAbove(paint, encoder));
}

}  // namespace

ScreenWriter::ScreenWriter(Start start, int cursorRow, int cursorColumn, EncoderForm form)
    : shadow_(start == Start::Foreign), encoder_(form) {
  if (start == Start::Unknown) {
    encoder_.Forget();
    return;
  }
  encoder_.AssumeCursor(cursorRow, cursorColumn);
}

void ScreenWriter::Invalidate() {
  shadow_.ForgetAll();
  encoder_.Forget();
}

std::string ScreenWriter::Render(const ScreenModel& model) {
  std::string out;
  Render(model, out);
  return out;
}

void ScreenWriter::Render(const ScreenModel& model, std::string& bytes) {
  bytes.clear();
  ByteSink out(bytes);
  if (!encoder_.RegionKnown()) encoder_.ResetRegion(out);
  if (!model.CursorVisible()) encoder_.ShowCursor(false, out);  // before painting: no cursor flying about
  ReplayScrolls(model, out);
  ShiftRows(model, out);
  for (int row = 1; row <= kRows; ++row) {
    if (shadow_.RowShows(model, row)) continue;
    PaintRow(RowOverShadow(model, shadow_, row), encoder_, out);
    shadow_.Settle(model, row);
  }
  if (model.PendingBeeps() > 0) encoder_.Bell(out);
  if (model.CursorVisible()) encoder_.MoveTo(model.CursorRow(), std::min(model.CursorColumn(), kColumns), out);
  encoder_.ShowCursor(model.CursorVisible(), out);
}

std::string ScreenWriter::Finish(const ScreenModel& model) {
  std::string bytes;
  ByteSink out(bytes);
  encoder_.GiveBack(model.CursorRow(), std::min(model.CursorColumn(), kColumns), out);
  return bytes;
}

void ScreenWriter::ReplayScrolls(const ScreenModel& model, ByteSink& out) {
  if (model.ScrollsOverflowed()) {
    shadow_.ForgetAll();
    return;
  }
  for (const ScrollRecord& scroll : model.PendingScrolls()) {
    if (scroll.lines >= scroll.bottom - scroll.top + 1) {
      // Every row of the region is new: painting it is all there is to do.
      shadow_.ForgetRows(scroll.top, scroll.bottom);
      continue;
    }
    Scroll(scroll.top, scroll.bottom, scroll.lines, out);
  }
}

void ScreenWriter::Scroll(int top, int bottom, int lines, ByteSink& out) {
  const std::optional<ScreenCell> incoming = encoder_.ErasedCell();
  encoder_.Scroll(top, bottom, lines, out);
  shadow_.Scroll(top, bottom, lines, incoming);
}

void ScreenWriter::ShiftRows(const ScreenModel& model, ByteSink& out) {
  std::array<std::optional<std::uint64_t>, kRows + 1> wantedPrints{};  // worked out once, where asked
  auto wanted = [&](int row) {
    std::optional<std::uint64_t>& print = wantedPrints[static_cast<std::size_t>(row)];
    if (!print) print = RowFingerprint(ModelRow(model, row));
    return *print;
  };
  for (int pass = 0; pass < 2; ++pass) {
    // Cheap checks first: which rows need paint, and whether any of them is
    // shown elsewhere at all; only then what painting would cost.
    RowCosts costs;
    std::array<std::optional<std::uint64_t>, kRows + 1> shown{};  // fingerprints of the known rows
    bool anyDirty = false;
    for (int row = 1; row <= kRows; ++row) {
      const auto r = static_cast<std::size_t>(row);
      if (shadow_.RowKnown(row)) shown[r] = shadow_.Fingerprint(row);
      costs.dirty[r] = !shadow_.RowShows(model, row);
      // A row still holding earlier output stays out of it: that output
      // could not be painted back.
      costs.movable[r] = shown[r] || !shadow_.RowHasEarlierOutput(row);
      anyDirty = anyDirty || costs.dirty[r];
    }
    if (!anyDirty) return;
    // Only shifts that bring a row needing paint from where the terminal
    // already shows it can gain anything worth a scroll. The known rows in
    // the order of their fingerprints: each row needing paint finds where
    // it is shown in a few steps.
    std::array<std::pair<std::uint64_t, int>, kRows> byPrint{};
    std::size_t printed = 0;
    for (int row = 1; row <= kRows; ++row) {
      if (const auto& print = shown[static_cast<std::size_t>(row)]) byPrint[printed++] = {*print, row};
    }
    const auto printsEnd = byPrint.begin() + static_cast<std::ptrdiff_t>(printed);
    std::sort(byPrint.begin(), printsEnd);
    std::array<bool, 2 * kRows + 1> possible{};  // by shift + kRows
    for (int row = 1; row <= kRows; ++row) {
      if (!costs.dirty[static_cast<std::size_t>(row)]) continue;
      const std::uint64_t print = wanted(row);
      auto at = std::lower_bound(byPrint.begin(), printsEnd, std::pair{print, 0});
      for (; at != printsEnd && at->first == print; ++at) {
        if (at->second != row) possible[static_cast<std::size_t>(at->second - row + kRows)] = true;
      }
    }
    std::array<int, 2 * kRows> shifts{};
    std::size_t shiftCount = 0;
    for (int d = -(kRows - 1); d <= kRows - 1; ++d) {
      if (possible[static_cast<std::size_t>(d + kRows)]) shifts[shiftCount++] = d;
    }
    if (shiftCount == 0) return;

    std::array<std::optional<std::size_t>, kRows + 1> keep{};
    std::array<std::optional<std::size_t>, kRows + 1> fresh{};
    const std::optional<ScreenCell> incoming = encoder_.ErasedCell();
    costs.keep = [&](int row) {
      std::optional<std::size_t>& cost = keep[static_cast<std::size_t>(row)];
      if (!cost) cost = CostFromAbove(RowOverShadow(model, shadow_, row), encoder_);
      return *cost;
    };
    costs.keepAtLeast = [&](int row) { return PaintCostAtLeast(RowOverShadow(model, shadow_, row), encoder_); };
    costs.fresh = [&](int row) {
      std::optional<std::size_t>& cost = fresh[static_cast<std::size_t>(row)];
      if (!cost) cost = CostFromAbove(RowOverBlank(model, row, incoming), encoder_);
      return *cost;
    };
    costs.freshAtMost = [&](int row) {
      const RowToPaint paint = RowOverBlank(model, row, incoming);
      return PaintCostAtMost(paint, EnteringFromAbove(paint, encoder_));
    };
    costs.shift = [&](const RowShift& s) { return encoder_.ScrollCost(s.top, s.bottom, s.lines); };
    auto same = [&](int row, int from) {
      return shown[static_cast<std::size_t>(from)] == wanted(row) &&
             std::memcmp(ModelRow(model, row).data(), shadow_.ShownRow(from).data(), kColumns * sizeof(ScreenCell)) == 0;
    };
    const std::optional<RowShift> shift = FindRowShift(same, costs, std::span<const int>(shifts.data(), shiftCount));
    if (!shift) return;
    Scroll(shift->top, shift->bottom, shift->lines, out);
  }
}

}  // namespace console
