#pragma once
// Turns a screen model into the bytes that make a terminal show it.
// (Algorithm: see screen_writer.cpp.)
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/model/screen_model.h"

namespace console {

class ScreenWriter {
 public:
  // What the terminal holds at the start. `Foreign`: the user's earlier
  // output, which the model calls untouched and which is left alone; the
  // cursor is where the terminal reported it. `Unknown`: nothing can be
  // assumed; the first Render paints every cell.
  enum class Start { Foreign, Unknown };
  ScreenWriter(Start start, int cursorRow, int cursorColumn);

  // Bytes that switch the terminal into the state the writer relies on
  // (autowrap off). Written once at opening and again after a stop.
  static std::string Begin();

  // The bytes that bring the terminal from what it shows to `model`, and
  // the shadow updated to match. Replays the model's pending scrolls and
  // rings the bell once when the model has pending beeps.
  std::string Render(const ScreenModel& model);
  // The same into `out`, which is emptied first and whose storage is reused.
  void Render(const ScreenModel& model, std::string& out);

  // The bytes that leave the terminal usable by the shell: the cursor at the
  // model's cursor, colours reset, autowrap on, the cursor shown.
  std::string Finish(const ScreenModel& model);

  // Bytes that restore the terminal's rendition without knowing where
  // anything is (for signal handlers); fixed.
  static std::string Restore();

  // Forget what the terminal shows: the next Render paints every cell.
  void Invalidate();

 private:
  enum class Holds : std::uint8_t { Foreign, Known, Unknown };

  void ReplayScrolls(const ScreenModel& model, std::string& out);
  void ShiftRows(const ScreenModel& model, std::string& out);
  void Scroll(int top, int bottom, int lines, std::string& out);
  void ScrollShadow(int top, int bottom, int lines);
  void SetRegion(int top, int bottom, std::string& out);
  void ResetRegion(std::string& out);
  std::uint64_t ShownHash(int row);
  std::size_t EstimatePaint(const ScreenModel& model, int row, bool overBlank) const;
  bool CellNeedsPaint(const ScreenModel& model, int index) const;
  bool RowKnown(int row) const;
  bool RowHasForeign(int row) const;
  bool RowShows(const ScreenModel& model, int row) const;
  void Forget(int firstIndex, int endIndex);
  void PaintRow(const ScreenModel& model, int row, std::string& out);
  std::string MoveBytes(int row, int column) const;
  void MoveTo(int row, int column, std::string& out);
  void SetAttribute(std::uint8_t attribute, std::string& out);
  void PutCell(int row, int column, ScreenCell cell, std::string& out);
  void SetCursorVisible(bool visible, std::string& out);

  // The shadow, per cell: what kind of content the terminal holds and, when
  // known, the cell itself.
  std::array<Holds, kCellCount> holds_{};
  std::array<ScreenCell, kCellCount> shown_{};
  // Terminal cursor; row 0 when unknown. Column 1-80.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  // The terminal's scroll region, kept from flush to flush: its rows, or
  // the whole terminal (bottom kWholeTerminal), or unknown (reset before use).
  static constexpr int kWholeTerminal = 1 << 16;
  bool regionKnown_ = true;
  int regionTop_ = 1;
  int regionBottom_ = kWholeTerminal;
  // Fingerprints of the shadow's rows (indexed by row 1-25), worked out when
  // first needed and dropped when a row's cells change.
  std::array<std::optional<std::uint64_t>, kRows + 1> shownHash_{};
  bool attributeKnown_ = false;
  std::uint8_t attribute_ = 7;
  enum class Visibility : std::uint8_t { Unknown, Shown, Hidden } visibility_ = Visibility::Unknown;
};

}  // namespace console
