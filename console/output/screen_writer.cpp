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

namespace {

// What one search for shifted rows works out, each thing at most once and
// only where asked: fingerprints of the model's rows and of the known rows
// shown, and paint costs. A row's entry is valid where its bit is set; the
// rest is left unwritten, so that the search touches few cache lines (on a
// busy server every line of a key's work comes from memory).
class ShiftSearch {
 public:
  ShiftSearch(const ScreenModel& model, const ShadowScreen& shadow, const TerminalEncoder& encoder)
      : model_(model), shadow_(shadow), encoder_(encoder) {}

  // After a scroll the shadow's rows and the encoder's state have moved: only
  // the model's fingerprints still hold.
  void NextPass() {
    incoming_ = encoder_.ErasedCell();
    shownDone_ = keepDone_ = freshDone_ = 0;
  }

  std::uint64_t Wanted(int row) {
    return Remembered(wanted_, wantedDone_, row, [&] { return RowFingerprint(ModelRow(model_, row)); });
  }
  void SetShown(int row, std::uint64_t print) {
    shown_[static_cast<std::size_t>(row)] = print;
    shownDone_ |= Bit(row);
  }
  bool IsShown(int row) const { return Has(shownDone_, row); }
  std::uint64_t Shown(int row) const { return shown_[static_cast<std::size_t>(row)]; }

  // The model's row equals what the terminal shows in row `from`.
  bool Same(int row, int from) {
    return IsShown(from) && Shown(from) == Wanted(row) &&
           std::memcmp(ModelRow(model_, row).data(), shadow_.ShownRow(from).data(), kColumns * sizeof(ScreenCell)) == 0;
  }
  std::size_t Keep(int row) {
    return Remembered(keep_, keepDone_, row,
                      [&] { return CostFromAbove(RowOverShadow(model_, shadow_, row), encoder_); });
  }
  std::size_t KeepAtLeast(int row) const { return PaintCostAtLeast(RowOverShadow(model_, shadow_, row), encoder_); }
  std::size_t Fresh(int row) {
    return Remembered(fresh_, freshDone_, row,
                      [&] { return CostFromAbove(RowOverBlank(model_, row, incoming_), encoder_); });
  }
  std::size_t FreshAtMost(int row) const {
    const RowToPaint paint = RowOverBlank(model_, row, incoming_);
    return PaintCostAtMost(paint, EnteringFromAbove(paint, encoder_));
  }
  std::size_t ScrollCost(const RowShift& s) const { return encoder_.ScrollCost(s.top, s.bottom, s.lines); }

 private:
  static_assert(kRows < 32, "a row is a bit of a word");
  static std::uint32_t Bit(int row) { return std::uint32_t{1} << row; }
  static bool Has(std::uint32_t done, int row) { return (done & Bit(row)) != 0; }
  // The row's entry of `values`, worked out by `compute` the first time.
  template <typename Value, typename Compute>
  static Value Remembered(std::array<Value, kRows + 1>& values, std::uint32_t& done, int row, Compute compute) {
    Value& value = values[static_cast<std::size_t>(row)];
    if (!Has(done, row)) {
      value = compute();
      done |= Bit(row);
    }
    return value;
  }

  const ScreenModel& model_;
  const ShadowScreen& shadow_;
  const TerminalEncoder& encoder_;
  std::optional<ScreenCell> incoming_;
  std::uint32_t wantedDone_ = 0;
  std::uint32_t shownDone_ = 0;
  std::uint32_t keepDone_ = 0;
  std::uint32_t freshDone_ = 0;
  std::array<std::uint64_t, kRows + 1> wanted_;
  std::array<std::uint64_t, kRows + 1> shown_;
  std::array<std::size_t, kRows + 1> keep_;
  std::array<std::size_t, kRows + 1> fresh_;
};

}  // namespace

void ScreenWriter::ShiftRows(const ScreenModel& model, ByteSink& out) {
  ShiftSearch search(model, shadow_, encoder_);
  for (int pass = 0; pass < 2; ++pass) {
    // Cheap checks first: which rows need paint, and whether any of them is
    // shown elsewhere at all; only then what painting would cost.
    search.NextPass();
    RowCosts costs;
    bool anyDirty = false;
    for (int row = 1; row <= kRows; ++row) {
      const auto r = static_cast<std::size_t>(row);
      if (shadow_.RowKnown(row)) search.SetShown(row, shadow_.Fingerprint(row));
      costs.dirty[r] = !shadow_.RowShows(model, row);
      // A row still holding earlier output stays out of it: that output
      // could not be painted back.
      costs.movable[r] = search.IsShown(row) || !shadow_.RowHasEarlierOutput(row);
      anyDirty = anyDirty || costs.dirty[r];
    }
    if (!anyDirty) return;
    // Only shifts that bring a row needing paint from where the terminal
    // already shows it can gain anything worth a scroll. The known rows in
    // the order of their fingerprints: each row needing paint finds where
    // it is shown in a few steps.
    struct ShownRow {
      std::uint64_t print;
      int row;
    };
    std::array<ShownRow, kRows> byPrint;
    std::size_t printed = 0;
    for (int row = 1; row <= kRows; ++row) {
      if (search.IsShown(row)) byPrint[printed++] = {search.Shown(row), row};
    }
    const auto printsEnd = byPrint.begin() + static_cast<std::ptrdiff_t>(printed);
    std::sort(byPrint.begin(), printsEnd, [](ShownRow a, ShownRow b) { return a.print < b.print; });
    static_assert(2 * kRows < 64, "a shift is a bit of a word");
    std::uint64_t possible = 0;  // bit shift + kRows
    for (int row = 1; row <= kRows; ++row) {
      if (!costs.dirty[static_cast<std::size_t>(row)]) continue;
      const std::uint64_t print = search.Wanted(row);
      auto at = std::lower_bound(byPrint.begin(), printsEnd, print,
                                 [](ShownRow shown, std::uint64_t value) { return shown.print < value; });
      for (; at != printsEnd && at->print == print; ++at) {
        if (at->row != row) possible |= std::uint64_t{1} << (at->row - row + kRows);
      }
    }
    std::array<int, 2 * kRows> shifts;
    std::size_t shiftCount = 0;
    for (int d = -(kRows - 1); d <= kRows - 1; ++d) {
      if ((possible >> (d + kRows) & 1) != 0) shifts[shiftCount++] = d;
    }
    if (shiftCount == 0) return;

    // Each closure holds one pointer, so none needs memory of its own.
    ShiftSearch* const s = &search;
    costs.keep = [s](int row) { return s->Keep(row); };
    costs.keepAtLeast = [s](int row) { return s->KeepAtLeast(row); };
    costs.fresh = [s](int row) { return s->Fresh(row); };
    costs.freshAtMost = [s](int row) { return s->FreshAtMost(row); };
    costs.shift = [s](const RowShift& shift) { return s->ScrollCost(shift); };
    const std::optional<RowShift> shift =
        FindRowShift([s](int row, int from) { return s->Same(row, from); }, costs,
                     std::span<const int>(shifts.data(), shiftCount));
    if (!shift) return;
    Scroll(shift->top, shift->bottom, shift->lines, out);
  }
}

}  // namespace console
