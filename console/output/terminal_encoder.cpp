#include "console/output/terminal_encoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "console/output/cell_states.h"

// Moves. An absolute move (CUP) always works; relative ones are often
// shorter: LF or cursor-down and reverse index or cursor-up for the row,
// then CR (and cursor-forward), CHA, or cursor-forward/back or BS from where
// the cursor is for the column. Line feeds and reverse index scroll at the
// region's margins, and cursor-up/down stop there, so no relative row move
// starting inside the region may end beyond it. Of equally long forms the
// escape sequence wins over repeated control bytes.

namespace console {
namespace {

// ESC [ n <final>, with n left out when it is 1.
void WriteCsi(int count, char finalByte, ByteSink& out) {
  out.Put("\x1b[");
  if (count != 1) out.PutNumber(count);
  out.Put(finalByte);
}

// `count` times `unit`, or the escape sequence, whichever is shorter.
void WriteRepeatedOrCsi(int count, std::string_view unit, char finalByte, ByteSink& out) {
  ByteSink csi;
  WriteCsi(count, finalByte, csi);
  if (static_cast<std::size_t>(count) * unit.size() < csi.Count()) {
    for (int n = 0; n < count; ++n) out.Put(unit);
  } else {
    WriteCsi(count, finalByte, out);
  }
}

void WriteVertical(int down, ByteSink& out) {
  if (down > 0) WriteRepeatedOrCsi(down, "\n", 'B', out);
  if (down < 0) WriteRepeatedOrCsi(-down, "\x1bM", 'A', out);
}

// The ways to reach a column on the cursor's row.
enum class Horizontal { FromColumnOne, Absolute, FromCursor };

void WriteHorizontal(Horizontal way, int from, int column, ByteSink& out) {
  switch (way) {
    case Horizontal::FromColumnOne:
      out.Put('\r');
      if (column != 1) WriteCsi(column - 1, 'C', out);
      return;
    case Horizontal::Absolute:
      WriteCsi(column, 'G', out);
      return;
    case Horizontal::FromCursor:
      if (column > from) WriteCsi(column - from, 'C', out);
      if (column < from) WriteRepeatedOrCsi(from - column, "\b", 'D', out);
      return;
  }
}

std::size_t HorizontalCost(Horizontal way, int from, int column) {
  ByteSink counter;
  WriteHorizontal(way, from, column, counter);
  return counter.Count();
}

}  // namespace

void TerminalEncoder::Forget() {
  cursorRow_ = 0;
  cursorColumn_ = 0;
  regionKnown_ = false;
  attribute_.reset();
  visibility_ = Visibility::Unknown;
}

void TerminalEncoder::AssumeCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = row != 0 && column >= 1 && column <= kColumns ? column : 0;
}

std::optional<ScreenCell> TerminalEncoder::ErasedCell() const {
  if (!attribute_ || !ErasesAs(*attribute_)) return std::nullopt;
  return ScreenCell{32, *attribute_};
}

void TerminalEncoder::MoveTo(int row, int column, ByteSink& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  WriteShortestMove(row, column, out);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalEncoder::WriteShortestMove(int row, int column, ByteSink& out) const {
  const int down = row - cursorRow_;
  const bool crossesBottom = cursorRow_ <= regionBottom_ && row > regionBottom_;
  const bool crossesTop = cursorRow_ >= regionTop_ && row < regionTop_;
  const bool relativeRows = cursorRow_ != 0 && regionKnown_ && !(down > 0 && crossesBottom) && !(down < 0 && crossesTop);
  if (!relativeRows) {
    CursorTo(row, column, out);
    return;
  }
  Horizontal way = Horizontal::FromColumnOne;
  std::size_t horizontal = HorizontalCost(way, cursorColumn_, column);
  if (down == 0 && horizontal == 1) {
    // A lone CR to column 1 of the cursor's row: no move is shorter, and
    // the one other move of a byte (a BS) is not taken over it.
    WriteHorizontal(way, cursorColumn_, column, out);
    return;
  }
  auto consider = [&](Horizontal other) {
    const std::size_t cost = HorizontalCost(other, cursorColumn_, column);
    if (cost < horizontal) {
      way = other;
      horizontal = cost;
    }
  };
  consider(Horizontal::Absolute);
  if (cursorColumn_ != 0) consider(Horizontal::FromCursor);
  ByteSink vertical;
  WriteVertical(down, vertical);
  ByteSink absolute;
  CursorTo(row, column, absolute);
  if (vertical.Count() + horizontal < absolute.Count()) {
    WriteVertical(down, out);
    WriteHorizontal(way, cursorColumn_, column, out);
  } else {
    CursorTo(row, column, out);
  }
}

void TerminalEncoder::SetAttribute(std::uint8_t attribute, ByteSink& out) {
  if (attribute_ == attribute) return;
  form_.colours->Change(attribute_, attribute, out);
  attribute_ = attribute;
}

void TerminalEncoder::PutCell(ScreenCell cell, ByteSink& out) {
  SetAttribute(cell.attribute, out);
  out.Put(form_.glyphs->Bytes(cell.character));
  cursorColumn_ = cursorColumn_ != 0 && cursorColumn_ < kColumns ? cursorColumn_ + 1 : 0;
}

void TerminalEncoder::PutCells(std::span<const ScreenCell> cells, ByteSink& out) {
  // A run of at most a row's cells, each at most kMaxBytes: eight ASCII
  // cells are put in while eight more cells' room is left.
  std::array<char, kColumns * GlyphTable::kMaxBytes> glyphs;
  const GlyphTable& table = *form_.glyphs;
  const bool asciiAsIs = table.PrintableAsciiAsItself();
  for (std::size_t at = 0; at < cells.size();) {
    // The glyphs of each colour's run at once; printable ASCII that is shown
    // as itself eight at a time.
    const std::uint8_t attribute = cells[at].attribute;
    SetAttribute(attribute, out);
    std::size_t held = 0;
    const std::size_t end = std::min(cells.size(), at + static_cast<std::size_t>(kColumns));
    for (;;) {
      while (asciiAsIs && at + 8 <= end && EightAsciiCharacters(&cells[at], attribute, glyphs.data() + held)) {
        at += 8;
        held += 8;
      }
      if (at == end || cells[at].attribute != attribute) break;
      held += table.CopyTo(cells[at].character, glyphs.data() + held);
      ++at;
    }
    out.Put(std::string_view(glyphs.data(), held));
  }
  // The cursor moves on a column a cell, as PutCell moves it.
  if (cursorColumn_ != 0) {
    const std::size_t column = static_cast<std::size_t>(cursorColumn_) + cells.size();
    cursorColumn_ = column <= static_cast<std::size_t>(kColumns) ? static_cast<int>(column) : 0;
  }
}

std::size_t TerminalEncoder::ShortestForwardMove() {
  // The ways to a later column of the row: one column forward is CSI C; the
  // others begin with a CR, or are longer escape sequences.
  static const std::size_t shortest = [] {
    ByteSink counter;
    WriteCsi(1, 'C', counter);
    return counter.Count();
  }();
  return shortest;
}

void TerminalEncoder::EraseToEndOfRow(std::uint8_t attribute, ByteSink& out) {
  SetAttribute(attribute, out);
  out.Put("\x1b[K");
}

void TerminalEncoder::Scroll(int top, int bottom, int lines, ByteSink& out) {
  SetRegion(top, bottom, out);
  const int count = std::abs(lines);
  // Line feeds at the region's bottom move its rows up one at a time,
  // reverse index at its top down; both keep the cursor's column, so the
  // edge is reached in that column when that is shorter. Delete (insert)
  // lines at the top moves them by the count at once and leaves the cursor
  // in column 1.
  // Moves are priced only as far as the choice needs: none is shorter than
  // a byte, and staying where the cursor is costs nothing.
  const int edge = lines > 0 ? bottom : top;
  std::optional<std::size_t> toEdgeStart;
  auto moveToEdgeStart = [&] {
    if (!toEdgeStart) toEdgeStart = MoveCost(edge, 1);
    return *toEdgeStart;
  };
  std::size_t toEdge = 0;
  int edgeColumn = 1;
  if (cursorColumn_ > 1) {
    const std::size_t inColumn = MoveCost(edge, cursorColumn_);
    if (inColumn == 0 || inColumn < moveToEdgeStart()) {
      toEdge = inColumn;
      edgeColumn = cursorColumn_;
    } else {
      toEdge = moveToEdgeStart();
    }
  } else {
    toEdge = moveToEdgeStart();
  }
  const std::string_view unit = lines > 0 ? "\n" : "\x1bM";
  const char finalByte = lines > 0 ? 'M' : 'L';
  ByteSink csi;
  WriteCsi(count, finalByte, csi);
  const std::size_t byEdge = toEdge + static_cast<std::size_t>(count) * unit.size();
  const bool atTop = cursorRow_ == top && cursorColumn_ == 1;
  bool edgeIsShorter = byEdge < csi.Count() + (atTop ? 0 : 1);
  if (!edgeIsShorter) {
    edgeIsShorter = byEdge < (top == edge ? moveToEdgeStart() : MoveCost(top, 1)) + csi.Count();
  }
  if (edgeIsShorter) {
    MoveTo(edge, edgeColumn, out);
    for (int n = 0; n < count; ++n) out.Put(unit);
  } else {
    MoveTo(top, 1, out);
    WriteCsi(count, finalByte, out);
  }
}

void TerminalEncoder::SetRegion(int top, int bottom, ByteSink& out) {
  if (regionKnown_ && regionTop_ == top && regionBottom_ == bottom) return;
  out.Put("\x1b[");
  out.PutNumber(top);
  out.Put(';');
  out.PutNumber(bottom);
  out.Put('r');  // homes the cursor
  regionKnown_ = true;
  regionTop_ = top;
  regionBottom_ = bottom;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void TerminalEncoder::ResetRegion(ByteSink& out) {
  out.Put("\x1b[r");  // homes the cursor
  regionKnown_ = true;
  regionTop_ = 1;
  regionBottom_ = kWholeTerminal;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void TerminalEncoder::ShowCursor(bool visible, ByteSink& out) {
  const Visibility wanted = visible ? Visibility::Shown : Visibility::Hidden;
  if (visibility_ == wanted) return;
  out.Put(visible ? "\x1b[?25h" : "\x1b[?25l");
  visibility_ = wanted;
}

void TerminalEncoder::GiveBack(int row, int column, ByteSink& out) {
  if (!RegionIsWholeTerminal()) ResetRegion(out);
  MoveTo(row, column, out);
  out.Put("\x1b[0m\x1b[?7h\x1b[?25h");
  attribute_.reset();
  visibility_ = Visibility::Shown;
}

std::string TerminalEncoder::Begin() { return "\x1b[?7l"; }

std::string TerminalEncoder::AutowrapOn() { return "\x1b[?7h"; }

std::string TerminalEncoder::CursorQuery() { return "\x1b[6n"; }

std::string TerminalEncoder::Restore() {
  // CAN ends any sequence a write was cut off in; the region is reset with
  // the cursor saved around it, since the reset homes the cursor.
  return "\x18\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?7h\x1b[?25h";
}

void TerminalEncoder::CursorTo(int row, int column, ByteSink& out) noexcept {
  out.Put("\x1b[");
  if (row != 1 || column != 1) out.PutNumber(row);
  if (column != 1) {
    out.Put(';');
    out.PutNumber(column);
  }
  out.Put('H');
}

std::string TerminalEncoder::Notice(std::string_view text) {
  std::string bytes = "\x1b[0m\x1b[H\x1b[2J";
  for (const char c : text) {
    if (c >= 0x20 && c < 0x7F) bytes.push_back(c);
  }
  return bytes;
}

std::string TerminalEncoder::ScrollTerminalUp(int terminalRows, int lines, int row, int column) {
  std::string bytes;
  ByteSink out(bytes);
  CursorTo(terminalRows, 1, out);
  for (int n = 0; n < lines; ++n) out.Put('\n');
  CursorTo(row, column, out);
  return bytes;
}

}  // namespace console
