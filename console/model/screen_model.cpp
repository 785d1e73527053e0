/*
 * Applies text, echo and cursor operations to an in-memory grid of cells and records what a
 * renderer needs to catch up. Ordinary writes go through SetCell, BlankRow or PutGlyphs, which
 * mark a row changed when a value differs or an untouched cell is written; marking also drops the
 * row's cached fingerprint. ScrollUp moves cells and logs the scroll, and beeps are counted. These
 * effects pile up until ClearPendingEffects, so call that only once they have been read. Rows and
 * columns count from 1, and a cursor at column 81 must be wrapped or clamped before it indexes a
 * cell.
 */
#include "console/model/screen_model.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "console/key_codes.h"
#include "console/model/glyph_run.h"
#include "console/model/row_fingerprint.h"

// Writing is deferred-wrap: a glyph written into column 80 leaves the cursor
// in the state "column 81", and only the next glyph moves to the next row
// (scrolling the window on its bottom row). Row 25 may lie outside the
// window; it never scrolls then, but a new line on it scrolls the window.

namespace console {
namespace {
// Caps the beep count, however many bells are written between two flushes.
constexpr int kMaxPendingBeeps = 1000;
constexpr ScreenCell Blank(std::uint8_t attribute) { return ScreenCell{32, attribute}; }

// The bytes WriteText acts on; every other byte is a glyph.
constexpr std::array<bool, 256> kControls = [] {
  std::array<bool, 256> controls{};
  for (const std::uint8_t code : {control::kBell, control::kTab, control::kLineFeed, control::kWindowHome,
                                  control::kClearWindow, control::kCarriageReturn, control::kCursorRight,
                                  control::kCursorLeft, control::kCursorUp, control::kCursorDown}) {
    controls[code] = true;
  }
  return controls;
}();
constexpr bool IsControl(std::uint8_t code) { return kControls[code]; }
// PutGlyphRun's wide steps stop only at bytes below 32, so a control code of 32 or more would be
// stored there as a glyph.
static_assert([] {
  for (int code = 32; code < 256; ++code) {
    if (kControls[static_cast<std::size_t>(code)]) return false;
  }
  return true;
}());

}  // namespace

ScreenModel::ScreenModel() {
  // No row needs marking here, because changedRows_ starts with the bits of rows 1 to 25 set.
  cells_.fill(Blank(7));
  untouched_.set();
}

// Fingerprints stay cached, since a flush alters no cell. Clearing the overflow flag lets scrolls
// be recorded again.
void ScreenModel::ClearPendingEffects() {
  pendingBeeps_ = 0;
  pendingScrolls_.clear();
  scrollsOverflowed_ = false;
  changedRows_ = 0;
}

std::uint64_t ScreenModel::WorkOutFingerprint(int row) const {
  const auto r = static_cast<std::size_t>(row);
  fingerprints_[r] = RowFingerprint(std::span<const ScreenCell, kColumns>(&cells_[static_cast<std::size_t>(CellIndex(row, 1))], kColumns));
  // RowChangedNow clears this bit, so a cached print lasts until its row next changes.
  fingerprinted_ |= std::uint32_t{1} << row;
  return fingerprints_[r];
}

void ScreenModel::SetCell(int row, int column, ScreenCell cell) {
  const auto index = static_cast<std::size_t>(CellIndex(row, column));
  // An untouched cell counts as changed even when the values match, because the terminal may show
  // something else there.
  if (!(cells_[index] == cell) || untouched_[index]) RowChangedNow(row);
  cells_[index] = cell;
  untouched_.reset(index);
}

void ScreenModel::BlankRow(int row, std::uint8_t attribute) {
  const auto first = static_cast<std::size_t>(CellIndex(row, 1));
  bool changed = false;
  for (std::size_t i = first; i < first + kColumns; ++i) {
    changed = changed || !(cells_[i] == Blank(attribute));
    cells_[i] = Blank(attribute);
  }
  // Once someUntouched_ is false all the bits are clear, and this pass can be skipped.
  if (someUntouched_) {
    for (std::size_t i = first; i < first + kColumns; ++i) {
      changed = changed || untouched_[i];
      untouched_[i] = false;
    }
  }
  if (changed) RowChangedNow(row);
}

void ScreenModel::ClearWindow() {
  for (int row = windowTop_; row <= windowBottom_; ++row) BlankRow(row, attribute_);
  // Row 25 is blanked too when the window ends above it; the kClearWindow byte in WriteText leaves
  // that row alone.
  if (windowBottom_ < kRows) BlankRow(kRows, attribute_);
  cursorRow_ = windowTop_;
  cursorColumn_ = 1;
}

bool ScreenModel::SetForeground(int foreground) {
  if (foreground < 0 || foreground > 31) return false;
  foreground_ = foreground;
  attribute_ = AttributeFor(foreground_, background_);
  return true;
}

bool ScreenModel::SetBackground(int background) {
  if (background < 0 || background > 15) return false;
  background_ = background;
  attribute_ = AttributeFor(foreground_, background_);
  return true;
}

bool ScreenModel::SetColours(int foreground, int background) {
  // Both ranges are checked before either setter runs, so a call such as (5, 16) fails without
  // having changed the foreground.
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) return false;
  return SetForeground(foreground) && SetBackground(background);
}

bool ScreenModel::MoveCursorRow(int row) {
  if (!RowValid(row)) return false;
  cursorRow_ = row;
  return true;
}

bool ScreenModel::MoveCursorColumn(int column) {
  // Column 81 is refused here; the cursor gets there only by writing.
  if (column < 1 || column > kColumns) return false;
  cursorColumn_ = column;
  return true;
}

bool ScreenModel::SetStartWindow(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kRows) return false;
  windowTop_ = top;
  windowBottom_ = bottom;
  return true;
}

bool ScreenModel::SetScrollWindow(int top, int bottom) {
  if (!SetStartWindow(top, bottom)) return false;
  cursorRow_ = top;
  cursorColumn_ = 1;
  return true;
}

void ScreenModel::PlaceStartCursor(int row, int column) {
  // Clamps instead of refusing, and ignores the window: a report of row 0, column 200 becomes row
  // 1, column 80.
  cursorRow_ = std::clamp(row, 1, kRows);
  cursorColumn_ = std::clamp(column, 1, kColumns);
}

void ScreenModel::ScrollUp(int top, int bottom, std::uint8_t fillAttribute) {
  for (int row = top; row <= bottom; ++row) RowChangedNow(row);
  for (int row = top; row < bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const auto to = static_cast<std::size_t>(CellIndex(row, column));
      const auto from = static_cast<std::size_t>(CellIndex(row + 1, column));
      cells_[to] = cells_[from];
      // The untouched state travels with its cell, so earlier terminal output is still recognised
      // after moving up.
      untouched_[to] = untouched_[from];
    }
  }
  BlankRow(bottom, fillAttribute);

  if (scrollsOverflowed_) return;
  if (!pendingScrolls_.empty() && pendingScrolls_.back().top == top && pendingScrolls_.back().bottom == bottom) {
    ++pendingScrolls_.back().lines;
  } else if (pendingScrolls_.size() < kMaxScrollRecords) {
    pendingScrolls_.push_back({top, bottom, 1});
  } else {
    // A seventeenth separate record drops the whole list, since a partial replay would misplace
    // rows. Nothing more is recorded until ClearPendingEffects.
    pendingScrolls_.clear();
    scrollsOverflowed_ = true;
  }
}

void ScreenModel::NewLine() {
  cursorColumn_ = 1;
  const bool onBottom = cursorRow_ == windowBottom_;
  // From row 25 below the window, the window scrolls and the cursor joins its bottom row. With a
  // window of 1 to 20, row 25 leads to row 20, and row 24 simply to row 25.
  const bool onRow25Outside = cursorRow_ == kRows && windowBottom_ < kRows;
  if (onBottom || onRow25Outside) {
    ScrollUp(windowTop_, windowBottom_, attribute_);
    cursorRow_ = windowBottom_;
  } else {
    ++cursorRow_;
  }
}

void ScreenModel::PutGlyph(std::uint8_t character) {
  if (cursorColumn_ > kColumns) NewLine();
  SetCell(cursorRow_, cursorColumn_, ScreenCell{character, attribute_});
  ++cursorColumn_;
}

// Inlined into WriteText, its one caller: a text's every run starts here.
[[gnu::always_inline]] inline std::size_t ScreenModel::PutGlyphs(std::string_view text) {
  std::size_t taken = 0;
  while (taken < text.size() && !IsControl(static_cast<std::uint8_t>(text[taken]))) {
    if (cursorColumn_ > kColumns) NewLine();
    // After the wrap above, room is at least 1 and the next byte is a glyph, so each pass places
    // something and the loop ends.
    const auto room = static_cast<std::size_t>(kColumns + 1 - cursorColumn_);
    const auto first = static_cast<std::size_t>(CellIndex(cursorRow_, cursorColumn_));
    const GlyphRun run = PutGlyphRun(&cells_[first], text.data() + taken, std::min(room, text.size() - taken),
                                     attribute_, [](std::uint8_t code) { return IsControl(code); });
    bool changed = run.changed;
    if (someUntouched_) {
      for (std::size_t i = first; i < first + run.placed; ++i) {
        changed = changed || untouched_[i];
        untouched_[i] = false;
      }
      // Rechecked after each run so that later runs can skip the per-cell pass for good.
      someUntouched_ = untouched_.any();
    }
    if (changed) RowChangedNow(cursorRow_);
    cursorColumn_ += static_cast<int>(run.placed);
    taken += run.placed;
  }
  return taken;
}

void ScreenModel::WriteText(std::string_view text) {
  if (text.empty()) return;
  // A text too long for the rest of the row starts on a new line, unless the cursor is already in
  // column 1. At column 71 ten bytes fit and eleven do not. Control bytes count towards the
  // length, and at column 81 nothing fits.
  const int free = kColumns - (cursorColumn_ - 1);
  if (cursorColumn_ != 1 && std::cmp_greater(text.size(), free)) NewLine();

  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (!IsControl(byte)) {
      // Plain glyphs go in as a run, a row at a time.
      at += PutGlyphs(text.substr(at)) - 1;
      continue;
    }
    switch (byte) {
      case control::kBell:
        pendingBeeps_ = std::min(pendingBeeps_ + 1, kMaxPendingBeeps);
        break;
      case control::kTab:
        // Writes at least one blank, then goes on to the next stop: column 1 leads to 9, and
        // column 80 to the 81 state.
        do {
          PutGlyph(code::kBlank);
        } while ((cursorColumn_ - 1) % 8 != 0);
        break;
      case control::kLineFeed:
      // Either byte alone makes a full new line, so a CR LF pair makes two.
      case control::kCarriageReturn:
        NewLine();
        break;
      case control::kWindowHome:
        cursorRow_ = windowTop_;
        cursorColumn_ = 1;
        break;
      case control::kClearWindow:
        for (int row = windowTop_; row <= windowBottom_; ++row) BlankRow(row, attribute_);
        cursorRow_ = windowTop_;
        cursorColumn_ = 1;
        break;
      case control::kCursorRight:
        if (cursorColumn_ < kColumns) {
          ++cursorColumn_;
        } else if (RowInsideWindow(cursorRow_) && cursorRow_ < windowBottom_) {
          ++cursorRow_;
          cursorColumn_ = 1;
        }
        break;
      case control::kCursorLeft:
        if (cursorColumn_ > 1) {
          cursorColumn_ = std::min(cursorColumn_ - 1, kColumns);
        } else if (RowInsideWindow(cursorRow_) && cursorRow_ > windowTop_) {
          --cursorRow_;
          cursorColumn_ = kColumns;
        }
        break;
      case control::kCursorUp:
        if (RowInsideWindow(cursorRow_) && cursorRow_ > windowTop_) --cursorRow_;
        break;
      case control::kCursorDown:
        if (RowInsideWindow(cursorRow_) && cursorRow_ < windowBottom_) ++cursorRow_;
        break;
      default:
        break;
    }
  }
}

void ScreenModel::WriteTextLine(std::string_view text) {
  WriteText(text);
  // An 80-glyph text from column 1 leaves the cursor at column 81, so this moves down one row, not
  // two.
  NewLine();
}

void ScreenModel::LoadScreenImage(std::span<const ScreenCell, kCellCount> cells) {
  std::copy(cells.begin(), cells.end(), cells_.begin());
  // someUntouched_ may stay true until the next glyph run rechecks it, which costs only needless
  // passes.
  untouched_.reset();
  for (int row = 1; row <= kRows; ++row) RowChangedNow(row);
}

void ScreenModel::EchoGlyph(std::uint8_t character) {
  if (cursorColumn_ > kColumns) NewLine();
  SetCell(cursorRow_, cursorColumn_, ScreenCell{character, attribute_});
  ++cursorColumn_;
  // Wraps as soon as column 80 is filled, where WriteText would wait for the next glyph.
  if (cursorColumn_ > kColumns) NewLine();
}

void ScreenModel::EchoBackspace() {
  // Stops at column 1 and never climbs to the row above.
  if (cursorColumn_ > 1) cursorColumn_ = std::min(cursorColumn_ - 1, kColumns);
}

void ScreenModel::EchoLineEnd() { NewLine(); }

void ScreenModel::WritePlain(std::string_view text) {
  auto lineFeed = [this] {
    if (cursorRow_ == kRows) {
      // The new row takes the attribute under the cursor, read before the cells move; column 81 is
      // clamped because it has no cell.
      ScrollUp(1, kRows, Cell(cursorRow_, std::min(cursorColumn_, kColumns)).attribute);
    } else {
      // The column is kept, so only CR returns to column 1.
      ++cursorRow_;
    }
  };
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == control::kCarriageReturn) {
      cursorColumn_ = 1;
    } else if (byte == control::kLineFeed) {
      lineFeed();
    } else if (byte == control::kBell) {
      pendingBeeps_ = std::min(pendingBeeps_ + 1, kMaxPendingBeeps);
    } else if (byte == code::kBackspace) {
      if (cursorColumn_ > 1) cursorColumn_ = std::min(cursorColumn_ - 1, kColumns);
    } else {
      // The wrap must come before the attribute is read, as column 81 would index the next row's
      // first cell or run past the grid.
      if (cursorColumn_ > kColumns) {
        cursorColumn_ = 1;
        lineFeed();
      }
      const std::uint8_t kept = Cell(cursorRow_, cursorColumn_).attribute;
      SetCell(cursorRow_, cursorColumn_, ScreenCell{byte, kept});
      ++cursorColumn_;
    }
  }
}

}  // namespace console
