#pragma once
// Drives a screen model with operations picked by fuzz input and checks,
// after each one, what must always hold: the cursor on the screen (row 1-25,
// column 1-81), a valid window, colours in range, refused arguments changing
// nothing, and the pending scrolls able to carry the user's earlier output
// (untouched cells) exactly where the model has it.
#include <fuzzer/FuzzedDataProvider.h>

#include <bitset>

#include "console/model/screen_model.h"

namespace fuzz {

class ModelDriver {
 public:
  // `flushAsOperation`: a flush is one of the operations picked. Off when
  // the owner flushes, after rendering, so that no scroll is lost to it.
  explicit ModelDriver(bool flushAsOperation = true) : flushAsOperation_(flushAsOperation) {}

  // Optionally starts like a backend does: a start cursor and window.
  void Start(FuzzedDataProvider& input);
  // The cursor where a terminal reported it at the start.
  void PlaceStart(int row, int column) { model_.PlaceStartCursor(row, column); }
  // One operation; false when the input is used up.
  bool Step(FuzzedDataProvider& input);
  // The terminal catches up: the cells are checked against what a renderer
  // relies on, and the pending effects are cleared.
  void Flush();

  const console::ScreenModel& Model() const { return model_; }
  // After every operation: cursor, window, colours, pending scrolls.
  void CheckInvariants() const;
  // At a flush (it costs a pass over every cell): untouched cells are blanks
  // in attribute 7, and the pending scrolls carry them where the model has them.
  void CheckCells() const;

 private:
  void WriteText(FuzzedDataProvider& input, bool line);
  void MoveCursor(FuzzedDataProvider& input);
  void SetScrollWindow(FuzzedDataProvider& input);
  void SetColours(FuzzedDataProvider& input);
  void Echo(FuzzedDataProvider& input);
  void WritePlain(FuzzedDataProvider& input);
  void LoadScreenImage(FuzzedDataProvider& input);

  bool flushAsOperation_;
  console::ScreenModel model_;
  // Untouched cells as of the last flush: the terminal's foreign content.
  std::bitset<console::kCellCount> foreignAtFlush_;
};

// Text for an operation: short, raw bytes (control codes included).
std::string ConsumeText(FuzzedDataProvider& input);

// Whether two models hold the same state (cells, untouched bits, cursor,
// window, colours, pending effects).
bool SameState(const console::ScreenModel& a, const console::ScreenModel& b);

}  // namespace fuzz
