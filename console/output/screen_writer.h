#pragma once
// The screen writer: the diff policy that decides what to send so that the
// terminal shows the model. It owns the shadow screen (what the terminal
// shows) and the terminal encoder (the terminal's own state and the bytes).
// It follows one model from flush to flush and takes its word for which
// rows changed since the last (ChangedRows): only those rows, the rows the
// shadow does not know whole and the rows its own scrolls move are looked
// at; every other row still shows what the last flush left. A flush goes in
// steps:
//  1. ReplayScrolls: the scrolls the model made since the last flush are
//     made on the terminal too (rows moved inside a scroll region), so the
//     user's earlier output, which the model never paints, keeps in step;
//     when the model lost count of its scrolls everything is painted.
//  2. ShiftRows: rows the program redrew a few lines higher or lower than
//     the terminal shows them (a viewer moving by a line) are found, and
//     moved by a scroll when that costs fewer bytes than painting them
//     again (row_shift.h). The shift made last time is tried first, cell
//     by cell, as a viewer goes on by lines; rows it does not explain are
//     found by their fingerprints. After a scroll, a second one is sought
//     only while a row left to paint could be shown elsewhere.
//  3. PaintRow, row by row: the cells the shadow does not already hold
//     (row_painter.h). A cell the model calls untouched is left alone while
//     the terminal still holds the earlier output there.
//  4. The bell once when the model has pending beeps; the cursor shown or
//     hidden as the model says. A hidden cursor is left where the last
//     output put it: its place is settled when it is shown again (or when
//     the terminal is given back), and the next output moves it as it needs.
// Every choice between ways of drawing asks the encoder what each costs;
// floors and ceilings of those costs, cheaper to work out, settle a choice
// first where they already can.
//
// Promises: after Render the terminal shows every cell the model has
// touched exactly as the model has it, and every untouched cell as the
// earlier output moved by the model's scrolls; a visible cursor stands at
// the model's cursor (column 80 for the model's 81); rendering a state
// already shown sends nothing; nothing outside the top-left 80 x 25 cells
// is written, and autowrap stays off while the program runs.
#include <string>

#include "console/model/screen_model.h"
#include "console/output/shadow_screen.h"
#include "console/output/terminal_encoder.h"

namespace console {

class ScreenWriter {
 public:
  // What the terminal holds at the start. `Foreign`: the user's earlier
  // output, which the model calls untouched and which is left alone; the
  // cursor is where the terminal reported it. `Unknown`: nothing can be
  // assumed; the first Render paints every cell.
  enum class Start { Foreign, Unknown };
  ScreenWriter(Start start, int cursorRow, int cursorColumn, EncoderForm form = {});

  // The bytes that bring the terminal from what it shows to `model`, into
  // `out` (emptied first, its storage reused); the shadow follows. `model`
  // is the one rendered the last time, its pending effects cleared after
  // that Render and not before (ScreenModel::ClearPendingEffects).
  void Render(const ScreenModel& model, std::string& out);
  std::string Render(const ScreenModel& model);

  // The bytes that leave the terminal usable by the shell: the cursor at the
  // model's cursor, colours reset, autowrap on, the cursor shown.
  std::string Finish(const ScreenModel& model);

  // Forget what the terminal shows: the next Render paints every cell.
  void Invalidate();

 private:
  void ReplayScrolls(const ScreenModel& model, ByteSink& out);
  // `look`: the rows that may not show the model's; the rows a shift moves
  // are added.
  void ShiftRows(const ScreenModel& model, std::uint32_t& look, ByteSink& out);
  void Scroll(int top, int bottom, int lines, ByteSink& out);

  ShadowScreen shadow_;
  TerminalEncoder encoder_;
  int lastShift_ = 0;  // the lines of the last shift made; where to look first
};

}  // namespace console
