#include "console/output/screen_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "console/output/cell_states.h"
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
    MarkOverShown(paint.cells, shadow.ShownRow(row), paint.states);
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
  MarkOverBlank(paint.cells, incoming, paint.states);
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
  // Every other row shows the model's already: it did not change since the
  // last flush, which left it shown, and no scroll has moved it since.
  std::uint32_t look = model.ChangedRows() | shadow_.RowsNotAllKnown();
  ShiftRows(model, look, out);
  for (int row = 1; row <= kRows; ++row) {
    if ((look >> row & 1) == 0 || shadow_.RowShows(model, row)) continue;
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
// only where asked: the rows needing paint and the rows that may move, the
// rows found where the last shift would bring them from, and paint costs;
// it answers FindRowShift's questions. A row's entry is valid where its bit
// is set; the rest is left unwritten, so that the search touches few cache
// lines (on a busy server every line of a key's work comes from memory).
class ShiftSearch {
 public:
  // The shadow works out the fingerprints of its rows when first asked.
  ShiftSearch(const ScreenModel& model, ShadowScreen& shadow, const TerminalEncoder& encoder)
      : model_(model), shadow_(shadow), encoder_(encoder) {}

  // Before each pass: the shadow's rows and the encoder's state may have
  // moved since the last, only the model's fingerprints still hold.
  void NextPass() {
    incoming_ = encoder_.ErasedCell();
    dirty_ = 0;
    keepDone_ = freshDone_ = 0;
    shown_ = ~shadow_.RowsNotAllKnown();
    // A row still holding earlier output stays out of a scroll region: that
    // output could not be painted back.
    movable_ = shown_ | ~shadow_.RowsWithEarlierOutput();
    guess_ = 0;
    sameAtGuess_ = 0;
    priced_.reset();
  }

  std::uint64_t Wanted(int row) const { return model_.Fingerprint(row); }
  // The row is known: the terminal shows it as the shadow has it.
  bool IsShown(int row) const { return Has(shown_, row); }
  std::uint64_t Shown(int row) const { return shadow_.Fingerprint(row); }

  // Whether the model's row equals what the terminal shows `lines` rows
  // lower, cell by cell; remembered for Same.
  bool SameAtGuess(int row, int lines) {
    guess_ = lines;
    const int from = row + lines;
    if (from < 1 || from > kRows || !IsShown(from) || !EqualCells(row, from)) return false;
    sameAtGuess_ |= Bit(row);
    return true;
  }
  // Whether the row needs paint: it does not show the model's. A row found
  // the same as the one the guess names needs it when that row's print
  // differs from its own: the terminal cannot show it already.
  bool NeedsPaint(int row) {
    if (guess_ != 0 && Has(sameAtGuess_, row) && IsShown(row) && Shown(row) != Shown(row + guess_)) return true;
    return !shadow_.RowShows(model_, row);
  }
  void SetDirty(std::uint32_t dirty) { dirty_ = dirty; }

  // FindRowShift's questions.
  bool Dirty(int row) const { return Has(dirty_, row); }
  bool Movable(int row) const { return Has(movable_, row); }
  // The model's row equals what the terminal shows in row `from`. The
  // fingerprints rule most rows out at once, where the model's is at hand.
  bool Same(int row, int from) {
    if (!IsShown(from)) return false;
    if (from - row == guess_ && Has(sameAtGuess_, row)) return true;
    if (model_.FingerprintKnown(row) && Wanted(row) != Shown(from)) return false;
    return EqualCells(row, from);
  }
  std::size_t Keep(int row) {
    return Remembered(keep_, keepDone_, row,
                      [&] { return CostFromAbove(RowOverShadow(model_, shadow_, row), encoder_); });
  }
  bool HasFloors() const { return true; }
  std::size_t KeepAtLeast(int row) const {
    if (shadow_.RowKnown(row)) return GlyphsToPaintOverShown(ModelRow(model_, row), shadow_.ShownRow(row));
    return PaintCostAtLeast(RowOverShadow(model_, shadow_, row), encoder_);
  }
  std::size_t Fresh(int row) {
    return Remembered(fresh_, freshDone_, row,
                      [&] { return CostFromAbove(RowOverBlank(model_, row, incoming_), encoder_); });
  }
  bool HasCeilings() const { return true; }
  std::size_t FreshAtMost(int row) const {
    const RowToPaint paint = RowOverBlank(model_, row, incoming_);
    return PaintCostAtMost(paint, EnteringFromAbove(paint, encoder_));
  }
  // What the scroll costs; its bytes and the encoder after it are kept for
  // the scroll that is then chosen, most often the one priced last.
  std::size_t Shift(const RowShift& shift) {
    Priced& priced = priced_.emplace(shift, encoder_);
    ByteSink bytes(priced.bytes);
    priced.encoder.Scroll(shift.top, shift.bottom, shift.lines, bytes);
    priced.count = bytes.Count();
    return priced.count;
  }
  // The scroll's bytes into `out` and the encoder after it, when it was the
  // one priced last and its bytes were kept whole.
  bool TakePricedScroll(const RowShift& shift, TerminalEncoder& encoder, ByteSink& out) const {
    if (!priced_ || !(priced_->shift == shift) || priced_->count > priced_->bytes.size()) return false;
    out.Put(std::string_view(priced_->bytes.data(), priced_->count));
    encoder = priced_->encoder;
    return true;
  }

 private:
  static_assert(kRows < 32, "a row is a bit of a word");
  static std::uint32_t Bit(int row) { return std::uint32_t{1} << row; }
  static bool Has(std::uint32_t done, int row) { return (done & Bit(row)) != 0; }
  bool EqualCells(int row, int from) const {
    return std::memcmp(ModelRow(model_, row).data(), shadow_.ShownRow(from).data(), kColumns * sizeof(ScreenCell)) == 0;
  }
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

  struct Priced {
    Priced(RowShift s, const TerminalEncoder& before) : shift(s), encoder(before) {}
    RowShift shift;
    TerminalEncoder encoder;
    std::array<char, 64> bytes;
    std::size_t count = 0;
  };

  const ScreenModel& model_;
  ShadowScreen& shadow_;
  const TerminalEncoder& encoder_;
  std::optional<ScreenCell> incoming_;
  std::optional<Priced> priced_;
  std::uint32_t dirty_ = 0;
  std::uint32_t movable_ = 0;
  int guess_ = 0;                 // the shift SameAtGuess was asked about
  std::uint32_t sameAtGuess_ = 0;  // the rows found the same at it
  std::uint32_t shown_ = 0;
  std::uint32_t keepDone_ = 0;
  std::uint32_t freshDone_ = 0;
  std::array<std::size_t, kRows + 1> keep_;
  std::array<std::size_t, kRows + 1> fresh_;
};

// The shifts that bring a row needing paint from where the terminal already
// shows it, bit shift + kRows: only they can gain anything worth a scroll.
// `found`: rows the same as the terminal shows them `guess` rows away; such
// a row needs no fingerprint of its own, it is shown wherever that row is
// shown. The others are looked for by their fingerprints. `nowhere`: the
// rows needing paint that are shown in no other row.
std::uint64_t PossibleShifts(ShiftSearch& search, std::uint32_t dirty, std::uint32_t found, int guess,
                             std::uint32_t& nowhere) {
  static_assert(2 * kRows < 64, "a shift is a bit of a word");
  std::uint64_t possible = 0;
  nowhere = 0;
  const std::uint32_t butLowest = dirty & (dirty - 1);
  if (found == 0 && (butLowest & (butLowest - 1)) == 0) {
    // One or two rows: each looked for among the known rows at once.
    for (std::uint32_t rows = dirty; rows != 0; rows &= rows - 1) {
      const int row = std::countr_zero(rows);
      const std::uint64_t wanted = search.Wanted(row);
      bool shown = false;
      for (int at = 1; at <= kRows; ++at) {
        if (at != row && search.IsShown(at) && search.Shown(at) == wanted) {
          possible |= std::uint64_t{1} << (at - row + kRows);
          shown = true;
        }
      }
      if (!shown) nowhere |= std::uint32_t{1} << row;
    }
    return possible;
  }
  // The known rows by their fingerprints, chained in a small table: a row
  // finds where it is shown in a step or two.
  constexpr std::size_t kSlots = 64;
  std::array<std::int8_t, kSlots> firstInSlot;
  firstInSlot.fill(-1);
  std::array<std::int8_t, kRows + 1> nextInSlot;
  bool twice = false;  // some print is shown in two rows
  for (int row = 1; row <= kRows; ++row) {
    if (!search.IsShown(row)) continue;
    const std::uint64_t print = search.Shown(row);
    std::int8_t& first = firstInSlot[print % kSlots];
    for (int at = first; at >= 0 && !twice; at = nextInSlot[static_cast<std::size_t>(at)]) {
      twice = search.Shown(at) == print;
    }
    nextInSlot[static_cast<std::size_t>(row)] = first;
    first = static_cast<std::int8_t>(row);
  }
  if (found != 0 && !twice) {
    possible |= std::uint64_t{1} << (guess + kRows);
    dirty &= ~found;
  }
  for (std::uint32_t rows = dirty; rows != 0; rows &= rows - 1) {
    const int row = std::countr_zero(rows);
    const std::uint64_t wanted = (found >> row & 1) != 0 ? search.Shown(row + guess) : search.Wanted(row);
    bool shown = false;
    for (int at = firstInSlot[wanted % kSlots]; at >= 0; at = nextInSlot[static_cast<std::size_t>(at)]) {
      if (at != row && search.Shown(at) == wanted) {
        possible |= std::uint64_t{1} << (at - row + kRows);
        shown = true;
      }
    }
    if (!shown) nowhere |= std::uint32_t{1} << row;
  }
  return possible;
}

}  // namespace

void ScreenWriter::ShiftRows(const ScreenModel& model, std::uint32_t& look, ByteSink& out) {
  ShiftSearch search(model, shadow_, encoder_);
  for (int pass = 0; pass < 2; ++pass) {
    // Cheap checks first: which rows need paint, and whether any of them is
    // shown elsewhere at all; only then what painting would cost. A redraw
    // mostly shifts rows as the last one did (a viewer going on down): the
    // rows are compared with where that shift would bring them from first.
    search.NextPass();
    std::uint32_t found = 0;
    if (lastShift_ != 0) {
      for (std::uint32_t rows = look; rows != 0; rows &= rows - 1) {
        const int row = std::countr_zero(rows);
        if (search.SameAtGuess(row, lastShift_)) found |= std::uint32_t{1} << row;
      }
    }
    std::uint32_t dirty = 0;
    for (std::uint32_t rows = look; rows != 0; rows &= rows - 1) {
      const int row = std::countr_zero(rows);
      if (search.NeedsPaint(row)) dirty |= std::uint32_t{1} << row;
    }
    look = dirty;  // the others show the model's rows
    if (dirty == 0) return;
    search.SetDirty(dirty);
    std::uint32_t nowhere = 0;
    const std::uint64_t possible = PossibleShifts(search, dirty, found & dirty, lastShift_, nowhere);
    if (possible == 0) return;
    std::array<int, 2 * kRows> shifts;
    std::size_t shiftCount = 0;
    for (std::uint64_t bits = possible; bits != 0; bits &= bits - 1) {
      shifts[shiftCount++] = std::countr_zero(bits) - kRows;
    }
    const std::optional<RowShift> shift = FindRowShift(search, std::span<const int>(shifts.data(), shiftCount));
    if (!shift) return;
    lastShift_ = shift->lines;
    const std::optional<ScreenCell> incoming = encoder_.ErasedCell();
    if (search.TakePricedScroll(*shift, encoder_, out)) {
      shadow_.Scroll(shift->top, shift->bottom, shift->lines, incoming);
    } else {
      Scroll(shift->top, shift->bottom, shift->lines, out);
    }
    // The rows that moved show the model's now, as the search found; the
    // rows the scroll brought in need paint.
    const int count = std::abs(shift->lines);
    const int firstIncoming = shift->lines > 0 ? shift->bottom - count + 1 : shift->top;
    const std::uint32_t region = ((std::uint32_t{1} << (shift->bottom - shift->top + 1)) - 1) << shift->top;
    const std::uint32_t broughtIn = ((std::uint32_t{1} << count) - 1) << firstIncoming;
    look = (look & ~region) | broughtIn;
    // A second shift needs a row shown elsewhere. The rows left to paint
    // that were shown nowhere before the scroll are shown nowhere after it
    // either, but for the rows it brought in: unknown, or blank, which only
    // another row can want (when the row it brought in is the one left).
    if ((look & ~nowhere) == 0 && (!incoming || (count == 1 && look == broughtIn))) return;
  }
}

}  // namespace console
