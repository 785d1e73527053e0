#pragma once
// The pure screen model: 80 x 25 cells, the cursor with its column-81 state,
// the scroll window and the colours, and what every console operation does
// to them. No I/O; the terminal backend only reads this, and what it reads
// is told: which rows changed since the last flush, and each row's
// fingerprint.
#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/screen_cell.h"

namespace console {

// A scroll the model made since the terminal last caught up: rows top..bottom
// moved up by `lines` (the bottom rows refilled). The renderer replays these
// on the terminal so that untouched cells (the user's earlier output) move
// exactly as the model says.
struct ScrollRecord {
  int top;
  int bottom;
  int lines;
  friend bool operator==(const ScrollRecord&, const ScrollRecord&) = default;
};

class ScreenModel {
 public:
  static constexpr std::size_t kMaxScrollRecords = 16;

  ScreenModel();

  // --- state ---
  const ScreenCell& Cell(int row, int column) const { return cells_[static_cast<std::size_t>(CellIndex(row, column))]; }
  std::span<const ScreenCell, kCellCount> Cells() const { return cells_; }
  // A cell is untouched while it still shows whatever the terminal held when
  // the program started: the model calls it a blank in attribute 7.
  bool Untouched(int index) const { return untouched_[static_cast<std::size_t>(index)]; }
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }  // 1-81
  bool CursorVisible() const { return cursorVisible_; }
  int WindowTop() const { return windowTop_; }
  int WindowBottom() const { return windowBottom_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  std::uint8_t Attribute() const { return attribute_; }

  // Side effects the terminal must carry out at the next flush.
  int PendingBeeps() const { return pendingBeeps_; }
  // Empty and `ScrollsOverflowed()` false: no scroll since the last flush.
  const std::vector<ScrollRecord>& PendingScrolls() const { return pendingScrolls_; }
  bool ScrollsOverflowed() const { return scrollsOverflowed_; }
  // The rows whose cells changed since the last flush, row r as bit r: a
  // cell took another value, or lost its untouched state, or a scroll moved
  // the row. A row written again as it was has not changed. Every row counts
  // as changed in a model never flushed.
  std::uint32_t ChangedRows() const { return changedRows_; }
  void ClearPendingEffects();

  // The fingerprint of the row's cells (row_fingerprint.h), worked out the
  // first time it is asked for after the row changed.
  std::uint64_t Fingerprint(int row) const {
    if (FingerprintKnown(row)) return fingerprints_[static_cast<std::size_t>(row)];
    return WorkOutFingerprint(row);
  }
  // Whether it is worked out already, so that asking costs nothing.
  bool FingerprintKnown(int row) const { return (fingerprinted_ >> row & 1) != 0; }

  // --- operations; a false result means out of range and nothing changed ---
  void ClearWindow();
  bool SetColours(int foreground, int background);
  bool SetForeground(int foreground);
  bool SetBackground(int background);
  bool MoveCursor(int row, int column) {
    if (!RowValid(row) || column < 1 || column > kColumns) return false;
    cursorRow_ = row;
    cursorColumn_ = column;
    return true;
  }
  bool MoveCursorRow(int row);
  bool MoveCursorColumn(int column);
  void ShowCursor(bool visible) { cursorVisible_ = visible; }
  bool SetScrollWindow(int top, int bottom);
  void WriteText(std::string_view text);
  void WriteTextLine(std::string_view text);
  void LoadScreenImage(std::span<const ScreenCell, kCellCount> cells);

  // Echo rules of line entry (they differ from WriteText).
  void EchoGlyph(std::uint8_t character);
  void EchoBackspace();
  void EchoLineEnd();

  // Plain teletype output, as standard output shows it at the cursor: glyphs
  // keep each cell's colours, CR goes to column 1, LF to the next row, and a
  // LF on row 25 scrolls the whole screen.
  void WritePlain(std::string_view text);

  // Start-up: the cursor where the terminal reported it, and the program's
  // window, without the cursor move that SetScrollWindow makes.
  void PlaceStartCursor(int row, int column);
  bool SetStartWindow(int top, int bottom);

  bool RowValid(int row) const { return RowInsideWindow(row) || (row == kRows && windowBottom_ < kRows); }

 private:
  std::uint64_t WorkOutFingerprint(int row) const;
  void NewLine();
  void ScrollUp(int top, int bottom, std::uint8_t fillAttribute);
  void PutGlyph(std::uint8_t character);
  // Places the glyphs `text` starts with, up to its first control byte;
  // how many.
  std::size_t PutGlyphs(std::string_view text);
  void SetCell(int row, int column, ScreenCell cell);
  void BlankRow(int row, std::uint8_t attribute);
  void RowChangedNow(int row) {
    const std::uint32_t bit = std::uint32_t{1} << row;
    changedRows_ |= bit;
    fingerprinted_ &= ~bit;
  }
  bool RowInsideWindow(int row) const { return row >= windowTop_ && row <= windowBottom_; }

  std::array<ScreenCell, kCellCount> cells_{};
  std::bitset<kCellCount> untouched_;
  // False once every cell has been written: no operation makes a cell
  // untouched again, so the bits need no more clearing.
  bool someUntouched_ = true;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 7;
  int pendingBeeps_ = 0;
  std::vector<ScrollRecord> pendingScrolls_;
  bool scrollsOverflowed_ = false;
  static_assert(kRows < 32, "a row is a bit of a word");
  std::uint32_t changedRows_ = ((std::uint32_t{1} << kRows) - 1) << 1;
  // A cache, not state: which rows' fingerprints are worked out.
  mutable std::uint32_t fingerprinted_ = 0;
  mutable std::array<std::uint64_t, kRows + 1> fingerprints_{};
};

}  // namespace console
