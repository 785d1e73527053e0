#include "console/output/screen_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/cp437.h"
#include "console/output/row_shift.h"

// How a flush is composed.
//
// The writer keeps a shadow: for every cell, what the terminal holds there
// (the user's earlier output, a known cell, or unknown), plus the terminal's
// cursor position, colours and cursor visibility as far as they are known.
// A flush then goes in four steps:
//  1. Scrolls the model made since the last flush are replayed on the
//     terminal: a scroll region (DECSTBM) around the rows, then line feeds at
//     its bottom or delete-line at its top (the rows below move up, blank
//     rows come in at the bottom), whichever is shorter. The shadow moves the
//     same way; the rows that came in are blanks in the background then in
//     force. This is what keeps the user's earlier output, which the model
//     never paints, in step with the model. When the model lost count of its
//     scrolls the whole shadow becomes unknown and everything is painted.
//     Then rows that the program redrew a few lines higher or lower than the
//     terminal shows them (a viewer moving by a line, say) are found by
//     matching rows (row_shift.h, rows compared by hash first) and moved the
//     same way, when that costs fewer bytes than painting them again.
//     The scroll region stays in force after the flush, so that the next
//     scroll of the same rows needs no new one (a viewer's every line down is
//     then a single line feed); cursor moves take it into account, since
//     relative moves stop at its margins. Finishing resets it.
//  2. Row by row, a cell is painted when the shadow does not already hold
//     it. A cell the model calls untouched is left alone while the terminal
//     still holds the earlier output there. Between two changed cells on a
//     row the writer either moves the cursor or rewrites the unchanged cells
//     in between, whichever costs fewer bytes; a row that ends in blanks of
//     one colour is finished with erase-to-end-of-line.
//  3. Cursor motion always takes the cheapest of absolute positioning (CUP),
//     relative moves (CR, LF, BS, RI, CUU/CUD/CUF/CUB, CHA) or a mix; a
//     relative move across a margin of the scroll region is never used.
//  4. Colours are set only when the next cell needs others than those in
//     force, naming only the parts that change (foreground, background,
//     blink). The bell rings once when the model has pending beeps, and the
//     cursor ends where the model has it (column 80 for the model's 81),
//     shown or hidden as the model says.
// Autowrap is off while the program runs, so writing column 80 never scrolls.
// Every byte of a cell goes out as its glyph in UTF-8, so nothing the
// program writes can reach the terminal as a control code.

namespace console {
namespace {

// What replaying one scroll costs, about: region, move, delete or insert
// lines, region reset.
constexpr std::size_t kScrollCost = 20;

constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour -> ANSI (red and blue swap)

void AppendNumber(int value, std::string& out) {
  if (value < 0 || value >= 1000) {
    out += std::to_string(value);
    return;
  }
  if (value >= 100) out.push_back(static_cast<char>('0' + value / 100));
  if (value >= 10) out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

int DigitCount(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// ESC [ n <final>, with n left out when it is 1.
std::string Csi(int count, char finalByte) {
  std::string text = "\x1b[";
  if (count != 1) AppendNumber(count, text);
  text.push_back(finalByte);
  return text;
}

// A move `down` rows (up when negative) inside the scroll region.
std::string VerticalMove(int down) {
  if (down > 3) return Csi(down, 'B');
  if (down > 0) return std::string(static_cast<std::size_t>(down), '\n');
  if (down == -1) return "\x1bM";
  if (down < -1) return Csi(-down, 'A');
  return {};
}

std::string Cup(int row, int column) {
  std::string text = "\x1b[";
  if (row != 1 || column != 1) AppendNumber(row, text);
  if (column != 1) {
    text.push_back(';');
    AppendNumber(column, text);
  }
  text.push_back('H');
  return text;
}

bool LooksBlank(std::uint8_t character) { return character == 32 || character == 0; }

std::size_t TabledGlyphLength(std::uint8_t character) {
  static const std::array<std::uint8_t, 256> kLengths = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (std::size_t code = 0; code < lengths.size(); ++code) {
      std::string glyph;
      AppendUtf8Glyph(static_cast<std::uint8_t>(code), glyph);
      lengths[code] = static_cast<std::uint8_t>(glyph.size());
    }
    return lengths;
  }();
  return kLengths[character];
}

inline std::size_t GlyphLength(std::uint8_t character) {
  return character >= 32 && character < 127 ? 1 : TabledGlyphLength(character);
}

static_assert(sizeof(ScreenCell) == 2, "rows of cells are compared as bytes");

bool SameCells(const ScreenCell* a, const ScreenCell* b) { return std::memcmp(a, b, kColumns * sizeof(ScreenCell)) == 0; }

// Cheap fingerprint of 80 cells, to rule out most row pairs at once.
// Eight bytes at a time, in four independent lanes.
std::uint64_t RowHash(const ScreenCell* cells) {
  constexpr std::size_t kBytes = kColumns * sizeof(ScreenCell);
  static_assert(kBytes % 32 == 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
  std::array<std::uint64_t, 4> lanes = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                        0x27D4EB2F165667C5ull};
  for (std::size_t offset = 0; offset < kBytes; offset += 32) {
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + offset + lane * sizeof word, sizeof word);
      lanes[lane] = (lanes[lane] ^ word) * 0xFF51AFD7ED558CCDull;
    }
  }
  std::uint64_t hash = lanes[0] ^ (lanes[1] << 1 | lanes[1] >> 63) ^ (lanes[2] << 2 | lanes[2] >> 62) ^
                       (lanes[3] << 3 | lanes[3] >> 61);
  return hash ^ (hash >> 29);
}

}  // namespace

ScreenWriter::ScreenWriter(Start start, int cursorRow, int cursorColumn) {
  if (start == Start::Unknown) {
    Invalidate();
    return;
  }
  cursorRow_ = cursorRow;
  cursorColumn_ = cursorColumn;
}

std::string ScreenWriter::Begin() { return "\x1b[?7l"; }

std::string ScreenWriter::Restore() {
  // CAN ends any sequence a flush was cut off in; the scroll region is reset
  // with the cursor saved around it, since the reset homes the cursor.
  return "\x18\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?7h\x1b[?25h";
}

void ScreenWriter::Invalidate() {
  holds_.fill(Holds::Unknown);
  cursorRow_ = 0;
  cursorColumn_ = 0;
  attributeKnown_ = false;
  visibility_ = Visibility::Unknown;
  regionKnown_ = false;
}

std::string ScreenWriter::Render(const ScreenModel& model) {
  std::string out;
  Render(model, out);
  return out;
}

void ScreenWriter::Render(const ScreenModel& model, std::string& out) {
  out.clear();
  if (!regionKnown_) ResetRegion(out);
  if (!model.CursorVisible()) SetCursorVisible(false, out);  // before painting: no cursor flying about
  ReplayScrolls(model, out);
  ShiftRows(model, out);
  for (int row = 1; row <= kRows; ++row) PaintRow(model, row, out);
  if (model.PendingBeeps() > 0) out.push_back('\a');
  MoveTo(model.CursorRow(), std::min(model.CursorColumn(), kColumns), out);
  SetCursorVisible(model.CursorVisible(), out);
}

std::string ScreenWriter::Finish(const ScreenModel& model) {
  std::string out;
  if (!regionKnown_ || regionTop_ != 1 || regionBottom_ != kWholeTerminal) ResetRegion(out);
  MoveTo(model.CursorRow(), std::min(model.CursorColumn(), kColumns), out);
  out += "\x1b[0m\x1b[?7h\x1b[?25h";
  attributeKnown_ = false;
  visibility_ = Visibility::Shown;
  return out;
}

void ScreenWriter::ReplayScrolls(const ScreenModel& model, std::string& out) {
  if (model.ScrollsOverflowed()) {
    const bool regionKnown = regionKnown_;  // only the cells are lost
    Invalidate();
    regionKnown_ = regionKnown;
    return;
  }
  for (const ScrollRecord& scroll : model.PendingScrolls()) {
    const int height = scroll.bottom - scroll.top + 1;
    if (scroll.lines >= height) {
      // Every row of the region is new: painting it is all there is to do.
      Forget(CellIndex(scroll.top, 1), CellIndex(scroll.bottom, kColumns) + 1);
      continue;
    }
    Scroll(scroll.top, scroll.bottom, scroll.lines, out);
  }
}

void ScreenWriter::ShiftRows(const ScreenModel& model, std::string& out) {
  const auto cells = model.Cells();
  auto wantedRow = [&cells](int row) { return &cells[static_cast<std::size_t>(CellIndex(row, 1))]; };
  auto shownRow = [this](int row) { return &shown_[static_cast<std::size_t>(CellIndex(row, 1))]; };
  // The model's side is worked out once and only where asked: fingerprints
  // of the rows that need paint, costs of the rows a shift would bring in.
  std::array<std::optional<std::uint64_t>, kRows + 1> wantedHash{};
  auto wanted = [&](int row) {
    std::optional<std::uint64_t>& hash = wantedHash[static_cast<std::size_t>(row)];
    if (!hash) hash = RowHash(wantedRow(row));
    return *hash;
  };
  std::array<std::optional<std::size_t>, kRows + 1> fresh{};
  LazyRowCosts costs;
  costs.fresh = [&](int row) {
    std::optional<std::size_t>& cost = fresh[static_cast<std::size_t>(row)];
    if (!cost) cost = EstimatePaint(model, row, true);
    return *cost;
  };
  for (int pass = 0; pass < 2; ++pass) {
    // Cheap checks first: which rows need paint, and whether any of them is
    // shown elsewhere at all; only then what painting would cost.
    std::array<bool, kRows + 1> shownKnown{};
    std::array<bool, kRows + 1> dirty{};
    bool anyDirty = false;
    for (int row = 1; row <= kRows; ++row) {
      const auto r = static_cast<std::size_t>(row);
      shownKnown[r] = RowKnown(row);
      dirty[r] = !shownKnown[r] || !SameCells(wantedRow(row), shownRow(row));
      anyDirty = anyDirty || dirty[r];
    }
    if (!anyDirty) return;
    // Only shifts that bring some row needing paint from where the terminal
    // already shows it can gain anything worth a scroll.
    std::array<bool, 2 * kRows + 1> possible{};
    for (int row = 1; row <= kRows; ++row) {
      if (!dirty[static_cast<std::size_t>(row)]) continue;
      const std::uint64_t hash = wanted(row);
      for (int from = 1; from <= kRows; ++from) {
        if (from != row && shownKnown[static_cast<std::size_t>(from)] && ShownHash(from) == hash) {
          possible[static_cast<std::size_t>(from - row + kRows)] = true;
        }
      }
    }
    std::array<int, 2 * kRows> shifts{};
    std::size_t shiftCount = 0;
    for (int d = -kRows; d <= kRows; ++d) {
      if (possible[static_cast<std::size_t>(d + kRows)]) shifts[shiftCount++] = d;
    }
    if (shiftCount == 0) return;
    costs.dirty = dirty;
    for (int row = 1; row <= kRows; ++row) {
      const auto r = static_cast<std::size_t>(row);
      // A row still holding the user's earlier output stays out of it: that
      // output could not be painted back.
      costs.movable[r] = shownKnown[r] || !RowHasForeign(row);
    }
    std::array<std::optional<std::size_t>, kRows + 1> keep{};
    costs.keep = [&](int row) {
      std::optional<std::size_t>& cost = keep[static_cast<std::size_t>(row)];
      if (!cost) cost = EstimatePaint(model, row, false);
      return *cost;
    };
    auto same = [&](int row, int from) {
      if (!shownKnown[static_cast<std::size_t>(from)] || wanted(row) != ShownHash(from)) return false;
      return SameCells(wantedRow(row), shownRow(from));
    };
    const std::optional<RowShift> shift =
        FindRowShift(same, costs, kScrollCost, std::span<const int>(shifts.data(), shiftCount));
    if (!shift) return;
    Scroll(shift->top, shift->bottom, shift->lines, out);
  }
}

// Kept from flush to flush: a viewer's page moved by a line keeps all but
// one of the rows the terminal shows, and their fingerprints move with them.
std::uint64_t ScreenWriter::ShownHash(int row) {
  const auto r = static_cast<std::size_t>(row);
  if (!shownHash_[r]) shownHash_[r] = RowHash(&shown_[static_cast<std::size_t>(CellIndex(row, 1))]);
  return *shownHash_[r];
}

bool ScreenWriter::RowKnown(int row) const {
  static constexpr auto kKnownRow = [] {
    std::array<Holds, kColumns> holds{};
    holds.fill(Holds::Known);
    return holds;
  }();
  return std::memcmp(&holds_[static_cast<std::size_t>(CellIndex(row, 1))], kKnownRow.data(), sizeof kKnownRow) == 0;
}

bool ScreenWriter::RowHasForeign(int row) const {
  const auto first = holds_.begin() + CellIndex(row, 1);
  return std::any_of(first, first + kColumns, [](Holds holds) { return holds == Holds::Foreign; });
}

// The row is known and the same as the model's.
bool ScreenWriter::RowShows(const ScreenModel& model, int row) const {
  const auto first = static_cast<std::size_t>(CellIndex(row, 1));
  return RowKnown(row) && SameCells(&model.Cells()[first], &shown_[first]);
}

void ScreenWriter::Forget(int firstIndex, int endIndex) {
  std::fill(holds_.begin() + firstIndex, holds_.begin() + endIndex, Holds::Unknown);
}

void ScreenWriter::Scroll(int top, int bottom, int lines, std::string& out) {
  SetRegion(top, bottom, out);
  const int count = lines > 0 ? lines : -lines;
  // Each line feed at the region's bottom moves its rows up a line, each
  // reverse index at its top down a line; both keep the cursor's column.
  // Delete (insert) lines at the top moves them by a count at once; the
  // cursor is taken to column 1 first, where terminals leave it after.
  const int edge = lines > 0 ? bottom : top;
  int edgeColumn = 1;
  std::string byEdge = MoveBytes(edge, 1);
  if (cursorColumn_ != 0) {
    std::string inColumn = MoveBytes(edge, cursorColumn_);
    if (inColumn.size() < byEdge.size()) {
      byEdge = std::move(inColumn);
      edgeColumn = cursorColumn_;
    }
  }
  for (int n = 0; n < count; ++n) byEdge += lines > 0 ? "\n" : "\x1bM";
  const std::string byCount = MoveBytes(top, 1) + Csi(count, lines > 0 ? 'M' : 'L');
  if (byEdge.size() < byCount.size()) {
    out += byEdge;
    cursorRow_ = edge;
    cursorColumn_ = edgeColumn;
  } else {
    out += byCount;
    cursorRow_ = top;
    cursorColumn_ = 1;
  }
  ScrollShadow(top, bottom, lines);
}

void ScreenWriter::SetRegion(int top, int bottom, std::string& out) {
  if (regionKnown_ && regionTop_ == top && regionBottom_ == bottom) return;
  out += "\x1b[";
  AppendNumber(top, out);
  out.push_back(';');
  AppendNumber(bottom, out);
  out.push_back('r');  // homes the cursor
  regionKnown_ = true;
  regionTop_ = top;
  regionBottom_ = bottom;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void ScreenWriter::ResetRegion(std::string& out) {
  out += "\x1b[r";  // homes the cursor
  regionKnown_ = true;
  regionTop_ = 1;
  regionBottom_ = kWholeTerminal;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void ScreenWriter::ScrollShadow(int top, int bottom, int lines) {
  // Rows come in erased in the background in force (the foreground and
  // blink of an erased cell differ between terminals, but no blank shows
  // them; blink is left to a repaint).
  const bool blankKnown = attributeKnown_ && !BlinksIn(attribute_);
  auto move = [&](int row) {
    const auto to = static_cast<std::size_t>(CellIndex(row, 1));
    const int from = row + lines;
    shownHash_[static_cast<std::size_t>(row)].reset();
    if (from >= top && from <= bottom) {
      shownHash_[static_cast<std::size_t>(row)] = shownHash_[static_cast<std::size_t>(from)];
      const auto source = static_cast<std::size_t>(CellIndex(from, 1));
      std::copy_n(holds_.begin() + static_cast<std::ptrdiff_t>(source), kColumns,
                  holds_.begin() + static_cast<std::ptrdiff_t>(to));
      std::copy_n(shown_.begin() + static_cast<std::ptrdiff_t>(source), kColumns,
                  shown_.begin() + static_cast<std::ptrdiff_t>(to));
    } else if (blankKnown) {
      std::fill_n(holds_.begin() + static_cast<std::ptrdiff_t>(to), kColumns, Holds::Known);
      std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(to), kColumns, ScreenCell{32, attribute_});
    } else {
      std::fill_n(holds_.begin() + static_cast<std::ptrdiff_t>(to), kColumns, Holds::Unknown);
    }
  };
  if (lines > 0) {
    for (int row = top; row <= bottom; ++row) move(row);
  } else {
    for (int row = bottom; row >= top; --row) move(row);
  }
}

std::size_t ScreenWriter::EstimatePaint(const ScreenModel& model, int row, bool overBlank) const {
  const auto cells = model.Cells();
  const auto first = static_cast<std::size_t>(CellIndex(row, 1));
  std::size_t bytes = 0;
  int end = kColumns;
  if (overBlank) {
    while (end >= 1 && LooksBlank(cells[first + static_cast<std::size_t>(end - 1)].character)) --end;
    if (end < kColumns) bytes += 4;  // erase to the end of the line
  }
  // Written without branches on the cells: whether two rows' cells match
  // is as good as random, and mispredicted branches were most of the cost.
  const bool allKnown = !overBlank && RowKnown(row);
  int lastPainted = -1;
  int lastAttribute = -1;
  for (int column = 1; column <= end; ++column) {
    const std::size_t index = first + static_cast<std::size_t>(column - 1);
    const ScreenCell cell = cells[index];
    bool needs = true;
    if (allKnown) {
      needs = !(shown_[index] == cell);
    } else if (!overBlank) {
      needs = CellNeedsPaint(model, static_cast<int>(index));
    }
    const auto painted = static_cast<std::size_t>(needs);
    bytes += painted * (GlyphLength(cell.character) + (column != lastPainted + 1 ? 6 : 0) +
                        (cell.attribute != lastAttribute ? 8 : 0));
    lastPainted = needs ? column : lastPainted;
    lastAttribute = needs ? cell.attribute : lastAttribute;
  }
  return bytes;
}

bool ScreenWriter::CellNeedsPaint(const ScreenModel& model, int index) const {
  const auto i = static_cast<std::size_t>(index);
  if (holds_[i] == Holds::Foreign) return !model.Untouched(index);
  return holds_[i] == Holds::Unknown || !(shown_[i] == model.Cells()[i]);
}

void ScreenWriter::PaintRow(const ScreenModel& model, int row, std::string& out) {
  if (RowShows(model, row)) return;
  const auto cells = model.Cells();
  const int first = CellIndex(row, 1);
  auto cellAt = [&](int column) { return cells[static_cast<std::size_t>(first + column - 1)]; };
  auto needs = [&](int column) { return CellNeedsPaint(model, first + column - 1); };
  auto foreign = [&](int column) {
    return holds_[static_cast<std::size_t>(first + column - 1)] == Holds::Foreign;
  };

  // From which column on the row is blanks of one steady colour, so that
  // erase-to-end-of-line can stand for them (no earlier output in between).
  int blankTail = kColumns + 1;
  const ScreenCell last = cellAt(kColumns);
  if (LooksBlank(last.character) && !BlinksIn(last.attribute)) {
    while (blankTail > 1) {
      const ScreenCell cell = cellAt(blankTail - 1);
      if (!LooksBlank(cell.character) || cell.attribute != last.attribute) break;
      if (foreign(blankTail - 1) && model.Untouched(first + blankTail - 2)) break;
      --blankTail;
    }
  }

  for (int column = 1; column <= kColumns;) {
    if (!needs(column)) {
      ++column;
      continue;
    }
    if (column >= blankTail) {
      int changed = 0;
      for (int c = column; c <= kColumns; ++c) changed += needs(c) ? 1 : 0;
      if (changed > 3) {
        MoveTo(row, column, out);
        SetAttribute(last.attribute, out);
        out += "\x1b[K";
        for (int c = column; c <= kColumns; ++c) {
          holds_[static_cast<std::size_t>(first + c - 1)] = Holds::Known;
          shown_[static_cast<std::size_t>(first + c - 1)] = cellAt(c);
        }
        shownHash_[static_cast<std::size_t>(row)].reset();
        return;
      }
    }
    // Rewrite a short stretch of unchanged known cells rather than move over
    // it, when that is cheaper.
    if (cursorRow_ == row && cursorColumn_ != 0 && cursorColumn_ < column) {
      std::size_t rewrite = 0;
      std::uint8_t attribute = attribute_;
      bool known = attributeKnown_;
      for (int c = cursorColumn_; c < column && rewrite < 16; ++c) {
        if (holds_[static_cast<std::size_t>(first + c - 1)] != Holds::Known) {
          rewrite = 16;
          break;
        }
        if (!known || cellAt(c).attribute != attribute) rewrite += 8;
        known = true;
        attribute = cellAt(c).attribute;
        rewrite += GlyphLength(cellAt(c).character);
      }
      const std::size_t move = static_cast<std::size_t>(3 + DigitCount(column - cursorColumn_));
      if (rewrite <= move) {
        for (int c = cursorColumn_; c < column; ++c) PutCell(row, c, cellAt(c), out);
      }
    }
    MoveTo(row, column, out);
    PutCell(row, column, cellAt(column), out);
    ++column;
  }
}

void ScreenWriter::PutCell(int row, int column, ScreenCell cell, std::string& out) {
  SetAttribute(cell.attribute, out);
  AppendUtf8Glyph(cell.character, out);
  holds_[static_cast<std::size_t>(CellIndex(row, column))] = Holds::Known;
  shown_[static_cast<std::size_t>(CellIndex(row, column))] = cell;
  shownHash_[static_cast<std::size_t>(row)].reset();
  // After column 80 the cursor stays there on an 80-column terminal but moves
  // on to 81 on a wider one: then only its row is known.
  cursorColumn_ = column < kColumns ? column + 1 : 0;
}

std::string ScreenWriter::MoveBytes(int row, int column) const {
  if (cursorRow_ == row && cursorColumn_ == column) return {};
  std::string best = Cup(row, column);
  // Line feeds and cursor-down stop at (or scroll at) the region's bottom
  // when they start inside it; reverse index and cursor-up likewise at its
  // top.
  const int down = row - cursorRow_;
  const bool crossesBottom = cursorRow_ <= regionBottom_ && row > regionBottom_;
  const bool crossesTop = cursorRow_ >= regionTop_ && row < regionTop_;
  const bool relativeRowsWork = regionKnown_ && !(down > 0 && crossesBottom) && !(down < 0 && crossesTop);
  if (cursorRow_ != 0 && relativeRowsWork) {
    const std::string vertical = VerticalMove(down);

    // Horizontal: from where the cursor is, or from column 1 after a CR.
    std::string horizontal = "\r";
    if (column != 1) horizontal += Csi(column - 1, 'C');
    const std::string absolute = Csi(column, 'G');
    if (absolute.size() < horizontal.size()) horizontal = absolute;
    if (cursorColumn_ != 0) {
      const int right = column - cursorColumn_;
      std::string relative;
      if (right > 0) relative = Csi(right, 'C');
      if (right < 0) relative = -right <= 3 ? std::string(static_cast<std::size_t>(-right), '\b') : Csi(-right, 'D');
      if (relative.size() < horizontal.size()) horizontal = relative;
    }
    if (vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
  }
  return best;
}

void ScreenWriter::MoveTo(int row, int column, std::string& out) {
  out += MoveBytes(row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenWriter::SetAttribute(std::uint8_t attribute, std::string& out) {
  if (attributeKnown_ && attribute == attribute_) return;
  std::string parameters;
  auto add = [&parameters](int value) {
    if (!parameters.empty()) parameters.push_back(';');
    AppendNumber(value, parameters);
  };
  const int foreground = ForegroundOf(attribute);
  const int background = BackgroundOf(attribute);
  const bool fresh = !attributeKnown_;
  if (fresh) add(0);
  if (fresh || foreground != ForegroundOf(attribute_)) {
    add((foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]);
  }
  if (fresh || background != BackgroundOf(attribute_)) add(40 + kAnsiColour[background]);
  if (BlinksIn(attribute) && (fresh || !BlinksIn(attribute_))) add(5);
  if (!BlinksIn(attribute) && !fresh && BlinksIn(attribute_)) add(25);
  out += "\x1b[" + parameters + "m";
  attribute_ = attribute;
  attributeKnown_ = true;
}

void ScreenWriter::SetCursorVisible(bool visible, std::string& out) {
  const Visibility wanted = visible ? Visibility::Shown : Visibility::Hidden;
  if (visibility_ == wanted) return;
  out += visible ? "\x1b[?25h" : "\x1b[?25l";
  visibility_ = wanted;
}

}  // namespace console
