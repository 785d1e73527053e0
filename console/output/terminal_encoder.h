#pragma once
// The terminal encoder: the state of the terminal itself as far as it is
// known (cursor, colours in force, scroll region, cursor visibility) and the
// bytes that change it: cursor moves, colours, the scroll region, scrolls,
// erasing, glyphs, the bell, and the fixed sequences of start, end, signal
// handlers and notices.
//
// Every sequence is written through a ByteSink, so each operation answers
// both "append these bytes" and, through Cost, "how many bytes would that
// be", from the same code. Where there are several ways (an absolute move or
// relative ones, line feeds or delete-line), the shortest is chosen by
// counting what each would write.
//
// Promises:
//  - a relative move that would cross a margin of the scroll region is
//    never used (real terminals stop it there), and the region stays in
//    force from flush to flush until GiveBack or ResetRegion;
//  - the only control bytes written outside escape sequences are CR, LF, BS
//    and BEL (and CAN at the start of the restore bytes); a cell's byte goes
//    out only as its glyph, taken from the form's glyph table;
//  - colours are named only when a cell needs others than those in force.
// It does not decide what to draw (the screen writer does) nor remember
// cells (the shadow screen does).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/output/byte_sink.h"
#include "console/output/colour_form.h"
#include "console/output/glyph_table.h"
#include "console/screen_cell.h"

namespace console {

// What the encoding is made of: how glyphs and colours are written.
struct EncoderForm {
  const GlyphTable* glyphs = &GlyphTable::Utf8();
  const ColourForm* colours = &ColourForm::Of(ColourFormKind::Ansi16);
};

class TerminalEncoder {
 public:
  // Nothing known but the scroll region, which is taken to be the whole
  // terminal as a shell leaves it.
  explicit TerminalEncoder(EncoderForm form = {}) : form_(form) {}

  // --- what the terminal is known to be in ---
  // Nothing at all is known (after a stop or a resize, say).
  void Forget();
  // The cursor is at (row, column); row 0: unknown; column 0: unknown.
  void AssumeCursor(int row, int column);
  int CursorRow() const { return cursorRow_; }        // 0: unknown
  int CursorColumn() const { return cursorColumn_; }  // 1-80; 0: unknown
  // The colours in force; nothing when unknown.
  std::optional<std::uint8_t> Attribute() const { return attribute_; }
  bool RegionKnown() const { return regionKnown_; }
  bool RegionIsWholeTerminal() const { return regionKnown_ && regionTop_ == 1 && regionBottom_ == kWholeTerminal; }
  // What a cell erased now would show: a blank in the background in force.
  // Nothing while the colours are unknown, or when the form does not erase
  // in them (blink, reverse video: terminals differ on what an erased cell
  // keeps of those).
  std::optional<ScreenCell> ErasedCell() const;
  // Whether erasing in `attribute` leaves blanks in that attribute.
  bool ErasesAs(std::uint8_t attribute) const { return form_.colours->ErasesAs(attribute); }

  // --- sequences; each writes to `out` and notes its effect ---
  void MoveTo(int row, int column, ByteSink& out);
  void SetAttribute(std::uint8_t attribute, ByteSink& out);
  // The cell's glyph at the cursor, in the cell's colours. The cursor moves
  // on; after column 80 only its row is known (a wider terminal moves on to
  // column 81, an 80-column one stays).
  void PutCell(ScreenCell cell, ByteSink& out);
  // The same, cell after cell, with the glyphs of each colour run put at once.
  void PutCells(std::span<const ScreenCell> cells, ByteSink& out);
  // Erases from the cursor to the end of the row in `attribute`'s colours.
  void EraseToEndOfRow(std::uint8_t attribute, ByteSink& out);
  // Rows top..bottom move up by `lines` (down when negative) inside a scroll
  // region around them; the rows that come in are erased.
  void Scroll(int top, int bottom, int lines, ByteSink& out);
  // The whole terminal as the scroll region (homes the cursor); also when
  // the region is unknown.
  void ResetRegion(ByteSink& out);
  void ShowCursor(bool visible, ByteSink& out);
  void Bell(ByteSink& out) { out.Put('\a'); }
  // Leaves the terminal as a shell expects it: the whole terminal as the
  // region, the cursor at (row, column), default colours, autowrap on, the
  // cursor shown.
  void GiveBack(int row, int column, ByteSink& out);

  // How many bytes `write(scratch, counter)` would send, `scratch` being a
  // copy of this encoder as it is now.
  template <class Write>
  std::size_t Cost(Write&& write) const {
    TerminalEncoder scratch = *this;
    ByteSink counter;
    write(scratch, counter);
    return counter.Count();
  }
  std::size_t MoveCost(int row, int column) const {
    return Cost([row, column](TerminalEncoder& encoder, ByteSink& out) { encoder.MoveTo(row, column, out); });
  }
  std::size_t ScrollCost(int top, int bottom, int lines) const {
    return Cost([=](TerminalEncoder& encoder, ByteSink& out) { encoder.Scroll(top, bottom, lines, out); });
  }
  std::size_t GlyphLength(std::uint8_t character) const { return form_.glyphs->Length(character); }
  bool PrintableAsciiAsItself() const { return form_.glyphs->PrintableAsciiAsItself(); }
  // No move to a later column of the cursor's row sends fewer bytes.
  static std::size_t ShortestForwardMove();

  // --- fixed sequences, for whoever drives the terminal ---
  // Switches autowrap off, which the writing relies on (column 80 never
  // scrolls); and back on.
  static std::string Begin();
  static std::string AutowrapOn();
  // Asks where the cursor is (answered with CSI row ; column R).
  static std::string CursorQuery();
  // Restores the rendition without knowing anything (for signal handlers):
  // ends a sequence a write was cut off in, the whole terminal as the
  // region with the cursor kept, default colours, autowrap on, the cursor
  // shown.
  static std::string Restore();
  // The absolute move to (row, column). Allocates nothing when `out` fills
  // a fixed buffer, so a signal handler may call it.
  static void CursorTo(int row, int column, ByteSink& out) noexcept;
  // The terminal cleared and `text` at its top-left in default colours;
  // bytes of `text` outside printable ASCII are left out.
  static std::string Notice(std::string_view text);
  // On a terminal of `terminalRows` rows: everything scrolled up by `lines`,
  // then the cursor to (row, column).
  static std::string ScrollTerminalUp(int terminalRows, int lines, int row, int column);

 private:
  static constexpr int kWholeTerminal = 1 << 16;  // the region's bottom when it is the whole terminal
  enum class Visibility : std::uint8_t { Unknown, Shown, Hidden };

  void SetRegion(int top, int bottom, ByteSink& out);
  void WriteShortestMove(int row, int column, ByteSink& out) const;

  EncoderForm form_;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool regionKnown_ = true;
  int regionTop_ = 1;
  int regionBottom_ = kWholeTerminal;
  std::optional<std::uint8_t> attribute_;
  Visibility visibility_ = Visibility::Unknown;
};

}  // namespace console
