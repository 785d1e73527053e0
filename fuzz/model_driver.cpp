/*
 * Applies operations decoded from fuzz bytes to one console screen model and checks each outcome
 * against a prediction worked out here. Start comes first and records which cells are untouched;
 * each Step then picks one operation, whose handler mostly compares the model with a copy taken
 * beforehand, and ends with CheckInvariants. Flush closes a round: it replays the pending scrolls
 * over the recorded bits, compares the result with the model, clears the pending effects and
 * records the bits anew. That record, foreignAtFlush_, stays usable only while nothing but Flush
 * clears the pending effects.
 */
#include "model_driver.h"

#include <array>
#include <string>

#include "fuzz_check.h"

// The expectations below come from the console's rules, not from the model's
// code: which arguments are valid, that a text of at most 80 glyphs without
// control codes lands on one row, that ClearWindow blanks the window (and row
// 25 outside it), that WritePlain keeps every cell's colours, and that an
// echoed glyph never leaves the cursor in column 81.

namespace fuzz {
namespace {

using console::kColumns;
using console::kRows;
using console::ScreenCell;
using console::ScreenModel;

// Row 25 is also valid when the window ends above it. With a window of 5-20, rows 5-20 and 25 are
// valid, while 1-4 and 21-24 are not.
bool RowValidFor(const ScreenModel& model, int row) {
  const bool inWindow = row >= model.WindowTop() && row <= model.WindowBottom();
  return inWindow || (row == kRows && model.WindowBottom() < kRows);
}

bool AllPrintable(const std::string& text) {
  for (char c : text) {
    // Without the cast, bytes 128-255 would be negative where char is signed and would count as
    // control codes.
    if (static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

// The user's earlier output as the terminal holds it after replaying the
// pending scrolls on what it held at the last flush: rows top..bottom move
// up, the rows refilled at the bottom are the program's own.
std::bitset<console::kCellCount> ReplayScrolls(std::bitset<console::kCellCount> foreign,
                                               const std::vector<console::ScrollRecord>& scrolls) {
  // Records are replayed oldest first, since each one moves what the ones before it left behind.
  for (const auto& scroll : scrolls) {
    // Copying in place works from the top down because lines is at least 1, so the source row has
    // not been overwritten yet. For rows 1-3 and one line, row 1 takes row 2, row 2 takes row 3,
    // and row 3 is cleared.
    for (int row = scroll.top; row <= scroll.bottom; ++row) {
      const int from = row + scroll.lines;
      for (int column = 1; column <= kColumns; ++column) {
        // The test on from comes first so that a row below the window is never looked up; a scroll
        // longer than the window clears all of it.
        foreign[static_cast<std::size_t>(console::CellIndex(row, column))] =
            from <= scroll.bottom && foreign[static_cast<std::size_t>(console::CellIndex(from, column))];
      }
    }
  }
  return foreign;
}

std::bitset<console::kCellCount> UntouchedOf(const ScreenModel& model) {
  std::bitset<console::kCellCount> bits;
  for (int i = 0; i < console::kCellCount; ++i) bits[static_cast<std::size_t>(i)] = model.Untouched(i);
  return bits;
}

}  // namespace

std::string ConsumeText(FuzzedDataProvider& input) {
  // Up to 120 bytes, so that some texts are longer than a row of 80. The result is shorter than
  // the length drawn when the input runs out.
  const auto length = input.ConsumeIntegralInRange<std::size_t>(0, 120);
  return input.ConsumeBytesAsString(length);
}

bool SameState(const ScreenModel& a, const ScreenModel& b) {
  for (int i = 0; i < console::kCellCount; ++i) {
    if (a.Cells()[static_cast<std::size_t>(i)] != b.Cells()[static_cast<std::size_t>(i)]) return false;
    // Compared apart from the cell itself: a blank the program wrote in attribute 7 looks the same
    // as an untouched cell.
    if (a.Untouched(i) != b.Untouched(i)) return false;
  }
  return a.CursorRow() == b.CursorRow() && a.CursorColumn() == b.CursorColumn() &&
         a.CursorVisible() == b.CursorVisible() && a.WindowTop() == b.WindowTop() &&
         a.WindowBottom() == b.WindowBottom() && a.Foreground() == b.Foreground() &&
         a.Background() == b.Background() && a.Attribute() == b.Attribute() &&
         a.PendingBeeps() == b.PendingBeeps() && a.PendingScrolls() == b.PendingScrolls() &&
         a.ScrollsOverflowed() == b.ScrollsOverflowed();
}

void ModelDriver::Start(FuzzedDataProvider& input) {
  // Recorded even when the rest is skipped, because the first Flush replays its scrolls over this.
  foreignAtFlush_ = UntouchedOf(model_);
  if (!input.ConsumeBool()) return;
  // The ranges reach off the screen on purpose; CheckInvariants below requires that the model
  // still ends up with a cursor on it.
  model_.PlaceStartCursor(input.ConsumeIntegralInRange(-2, 30), input.ConsumeIntegralInRange(-2, 85));
  const int top = input.ConsumeIntegralInRange(0, 26);
  const int bottom = input.ConsumeIntegralInRange(0, 26);
  const ScreenModel before = model_;
  const bool accepted = model_.SetStartWindow(top, bottom);
  FUZZ_REQUIRE(accepted == (top >= 1 && top <= bottom && bottom <= kRows));
  // Setting the start window leaves the cursor alone, whether accepted or refused, unlike
  // SetScrollWindow, which moves it to the window's top row.
  FUZZ_REQUIRE(model_.CursorRow() == before.CursorRow() && model_.CursorColumn() == before.CursorColumn());
  CheckInvariants();
}

void ModelDriver::Flush() {
  // Must come before the clearing, since the check needs the pending scrolls to carry the old
  // record forward to the present cells.
  CheckCells();
  model_.ClearPendingEffects();
  foreignAtFlush_ = UntouchedOf(model_);
}

bool ModelDriver::Step(FuzzedDataProvider& input) {
  if (input.remaining_bytes() == 0) return false;
  // Input may run out in the middle of an operation; the remaining draws then return the lowest
  // value of their range, and the operation still completes and is checked.
  switch (input.ConsumeIntegralInRange(0, 10)) {
    case 0: WriteText(input, false); break;
    case 1: WriteText(input, true); break;
    case 2: MoveCursor(input); break;
    case 3: SetScrollWindow(input); break;
    case 4: {
      model_.ClearWindow();
      for (int row = 1; row <= kRows; ++row) {
        // With a window of 5-10, rows 5-10 and 25 must be blank; the other rows are not examined.
        const bool blanked = (row >= model_.WindowTop() && row <= model_.WindowBottom()) || row == kRows;
        if (!blanked) continue;
        for (int column = 1; column <= kColumns; ++column) {
          FUZZ_REQUIRE((model_.Cell(row, column) == ScreenCell{32, model_.Attribute()}));
        }
      }
      FUZZ_REQUIRE(model_.CursorRow() == model_.WindowTop() && model_.CursorColumn() == 1);
      break;
    }
    case 5: SetColours(input); break;
    case 6: Echo(input); break;
    case 7: WritePlain(input); break;
    case 8: LoadScreenImage(input); break;
    case 9: model_.ShowCursor(input.ConsumeBool()); break;
    case 10:
      // When the owner flushes, this choice does nothing, so pending scrolls and beeps stay until
      // they have been rendered.
      if (flushAsOperation_) Flush();
      break;
  }
  CheckInvariants();
  return true;
}

void ModelDriver::WriteText(FuzzedDataProvider& input, bool line) {
  const std::string text = ConsumeText(input);
  const ScreenModel before = model_;
  if (line) {
    model_.WriteTextLine(text);
    FUZZ_REQUIRE(model_.CursorColumn() == 1);
    return;
  }
  model_.WriteText(text);
  if (text.empty()) {
    // Even a cursor waiting in column 81 must stay there: an empty text does not trigger the wrap.
    FUZZ_REQUIRE(SameState(before, model_));
    return;
  }
  // For other texts the starting column cannot be worked out from where the cursor ends, so only
  // the general invariants apply.
  if (!AllPrintable(text) || text.size() > static_cast<std::size_t>(kColumns)) return;
  // Fits on one row, wrapped to a fresh row first only when it must be.
  const int length = static_cast<int>(text.size());
  // Counted back from the cursor, which stops just after the last glyph: 80 glyphs written from
  // column 1 leave it in column 81, giving a start of 1.
  const int start = model_.CursorColumn() - length;
  FUZZ_REQUIRE(start >= 1);
  // At column 75 there are 80 - 74 = 6 columns free, so six glyphs must start at 75 and seven must
  // start elsewhere. At column 81 none are free, so the text must wrap.
  const bool fitted = before.CursorColumn() == 1 || length <= kColumns - (before.CursorColumn() - 1);
  FUZZ_REQUIRE(fitted == (start == before.CursorColumn()));
  for (int i = 0; i < length; ++i) {
    // Reading the cursor's row after the write finds the text even if it wrapped or scrolled the
    // window.
    const ScreenCell cell = model_.Cell(model_.CursorRow(), start + i);
    FUZZ_REQUIRE(cell.character == static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
    FUZZ_REQUIRE(cell.attribute == model_.Attribute());
  }
}

void ModelDriver::MoveCursor(FuzzedDataProvider& input) {
  const int row = input.ConsumeIntegralInRange(-1, 27);
  const int column = input.ConsumeIntegralInRange(-1, 83);
  const ScreenModel before = model_;
  // Covers both coordinates, so it decides only the combined move; the single-coordinate moves
  // below test their own argument and return early.
  const bool valid = RowValidFor(model_, row) && column >= 1 && column <= kColumns;
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      FUZZ_REQUIRE(model_.MoveCursor(row, column) == valid);
      break;
    case 1:
      FUZZ_REQUIRE(model_.MoveCursorRow(row) == RowValidFor(before, row));
      // The column is kept as it stands, including 81, which a caller could not ask for by number.
      if (RowValidFor(before, row)) FUZZ_REQUIRE(model_.CursorColumn() == before.CursorColumn());
      return;
    default:
      FUZZ_REQUIRE(model_.MoveCursorColumn(column) == (column >= 1 && column <= kColumns));
      if (column >= 1 && column <= kColumns) FUZZ_REQUIRE(model_.CursorRow() == before.CursorRow());
      return;
  }
  if (!valid) {
    FUZZ_REQUIRE(SameState(before, model_));
  } else {
    FUZZ_REQUIRE(model_.CursorRow() == row && model_.CursorColumn() == column);
  }
}

void ModelDriver::SetScrollWindow(FuzzedDataProvider& input) {
  const int top = input.ConsumeIntegralInRange(-1, 27);
  const int bottom = input.ConsumeIntegralInRange(-1, 27);
  const ScreenModel before = model_;
  const bool valid = top >= 1 && top <= bottom && bottom <= kRows;
  FUZZ_REQUIRE(model_.SetScrollWindow(top, bottom) == valid);
  if (!valid) {
    FUZZ_REQUIRE(SameState(before, model_));
    return;
  }
  FUZZ_REQUIRE(model_.WindowTop() == top && model_.WindowBottom() == bottom);
  FUZZ_REQUIRE(model_.CursorRow() == top && model_.CursorColumn() == 1);
  // Only the cells are compared, because the window and cursor have just changed as required.
  for (int i = 0; i < console::kCellCount; ++i) {
    FUZZ_REQUIRE(model_.Cells()[static_cast<std::size_t>(i)] == before.Cells()[static_cast<std::size_t>(i)]);
  }
}

void ModelDriver::SetColours(FuzzedDataProvider& input) {
  const int foreground = input.ConsumeIntegralInRange(-1, 33);
  const int background = input.ConsumeIntegralInRange(-1, 17);
  const ScreenModel before = model_;
  const bool valid = foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15;
  FUZZ_REQUIRE(model_.SetColours(foreground, background) == valid);
  if (!valid) {
    FUZZ_REQUIRE(SameState(before, model_));
    return;
  }
  const std::uint8_t attribute = model_.Attribute();
  // The attribute has room for 16 foregrounds, 8 backgrounds and blink. Foreground 20 becomes
  // colour 4 blinking, and background 12 becomes 4.
  FUZZ_REQUIRE(console::ForegroundOf(attribute) == foreground % 16);
  FUZZ_REQUIRE(console::BackgroundOf(attribute) == background % 8);
  FUZZ_REQUIRE(console::BlinksIn(attribute) == (foreground >= 16));
}

void ModelDriver::Echo(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: {
      const auto glyph = input.ConsumeIntegral<std::uint8_t>();
      model_.EchoGlyph(glyph);
      FUZZ_REQUIRE(model_.CursorColumn() <= kColumns);
      break;
    }
    case 1: {
      const int column = model_.CursorColumn();
      model_.EchoBackspace();
      // From 81 the cursor goes to 80, from 40 to 39, and in column 1 it stays.
      FUZZ_REQUIRE(model_.CursorColumn() == (column == 1 ? 1 : std::min(column - 1, kColumns)));
      break;
    }
    default:
      model_.EchoLineEnd();
      FUZZ_REQUIRE(model_.CursorColumn() == 1);
      break;
  }
}

void ModelDriver::WritePlain(FuzzedDataProvider& input) {
  const std::string text = ConsumeText(input);
  const ScreenModel before = model_;
  model_.WritePlain(text);
  // A scroll shows in the pending scrolls, unless they had already
  // overflowed: then whether one happened cannot be told.
  const bool scrolled = before.ScrollsOverflowed() || model_.PendingScrolls() != before.PendingScrolls() ||
                        model_.ScrollsOverflowed() != before.ScrollsOverflowed();
  // A scroll carries attributes to other rows, so comparing cell by cell with the earlier copy
  // would fail even though each glyph kept its colours.
  if (scrolled) return;
  for (int i = 0; i < console::kCellCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    FUZZ_REQUIRE(model_.Cells()[index].attribute == before.Cells()[index].attribute);
  }
}

void ModelDriver::LoadScreenImage(FuzzedDataProvider& input) {
  // A patterned image from a few bytes: every cell differs from its neighbours.
  const auto glyphBase = input.ConsumeIntegral<std::uint8_t>();
  const auto glyphStep = input.ConsumeIntegral<std::uint8_t>();
  const auto attributeBase = input.ConsumeIntegral<std::uint8_t>();
  const auto attributeStep = input.ConsumeIntegral<std::uint8_t>();
  std::array<ScreenCell, console::kCellCount> image{};
  for (std::size_t i = 0; i < image.size(); ++i) {
    // Both sums wrap at 256: base 250 with step 3 gives 250, 253, 0. The attribute changes every
    // seven cells, and as 80 is not a multiple of 7, its bands shift from row to row.
    image[i] = {static_cast<std::uint8_t>(glyphBase + i * glyphStep),
                static_cast<std::uint8_t>(attributeBase + (i / 7) * attributeStep)};
  }
  const ScreenModel before = model_;
  model_.LoadScreenImage(image);
  for (int i = 0; i < console::kCellCount; ++i) {
    FUZZ_REQUIRE(model_.Cells()[static_cast<std::size_t>(i)] == image[static_cast<std::size_t>(i)]);
    // Loading an image claims every cell for the program, even one that holds a blank in attribute
    // 7.
    FUZZ_REQUIRE(!model_.Untouched(i));
  }
  FUZZ_REQUIRE(model_.CursorRow() == before.CursorRow() && model_.CursorColumn() == before.CursorColumn());
  FUZZ_REQUIRE(model_.WindowTop() == before.WindowTop() && model_.WindowBottom() == before.WindowBottom());
  FUZZ_REQUIRE(model_.Attribute() == before.Attribute());
  FUZZ_REQUIRE(model_.PendingScrolls() == before.PendingScrolls());
}

void ModelDriver::CheckInvariants() const {
  FUZZ_REQUIRE(model_.CursorRow() >= 1 && model_.CursorRow() <= kRows);
  // Column 81 means the last column has been filled and the wrap is still to come.
  FUZZ_REQUIRE(model_.CursorColumn() >= 1 && model_.CursorColumn() <= kColumns + 1);
  FUZZ_REQUIRE(model_.WindowTop() >= 1 && model_.WindowTop() <= model_.WindowBottom() &&
               model_.WindowBottom() <= kRows);
  FUZZ_REQUIRE(model_.Foreground() >= 0 && model_.Foreground() <= 31);
  FUZZ_REQUIRE(model_.Background() >= 0 && model_.Background() <= 15);
  FUZZ_REQUIRE(model_.Attribute() == console::AttributeFor(model_.Foreground(), model_.Background()));
  FUZZ_REQUIRE(model_.PendingBeeps() >= 0);

  const auto& scrolls = model_.PendingScrolls();
  FUZZ_REQUIRE(scrolls.size() <= ScreenModel::kMaxScrollRecords);
  // After an overflow the list must be empty, so a reader has to test the flag before taking an
  // empty list to mean that nothing scrolled.
  FUZZ_REQUIRE(!model_.ScrollsOverflowed() || scrolls.empty());
  for (const auto& scroll : scrolls) {
    // ReplayScrolls depends on these bounds for its indexes and on lines >= 1 for its copying
    // order. No upper limit is set on lines.
    FUZZ_REQUIRE(scroll.top >= 1 && scroll.top <= scroll.bottom && scroll.bottom <= kRows && scroll.lines >= 1);
  }
}

void ModelDriver::CheckCells() const {
  const auto& scrolls = model_.PendingScrolls();
  // An untouched cell shows a blank in attribute 7, and the scrolls carry the
  // foreign content there: a renderer replaying them finds it in place.
  const auto replayed = model_.ScrollsOverflowed() ? std::bitset<console::kCellCount>{}
                                                   : ReplayScrolls(foreignAtFlush_, scrolls);
  for (int i = 0; i < console::kCellCount; ++i) {
    // The check runs one way only: a replayed bit may be set where the program has since written,
    // but an untouched cell must have its bit set.
    if (!model_.Untouched(i)) continue;
    FUZZ_REQUIRE((model_.Cells()[static_cast<std::size_t>(i)] == ScreenCell{32, 7}));
    // After an overflow the moves are unknown and replayed is just an empty placeholder, so only
    // the blank above can be checked.
    if (!model_.ScrollsOverflowed()) FUZZ_REQUIRE(replayed[static_cast<std::size_t>(i)]);
  }
}

}  // namespace fuzz
