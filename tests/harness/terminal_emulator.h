#pragma once
// The one terminal emulator of the tests: libvterm in UTF-8, fed the bytes a
// terminal would receive, read back as what a person would see (colours as
// the reading says, code-page-437 bytes decoded first when it says so;
// screen_reading.h). It keeps
// the cursor's visibility, counts the bells, keeps the lines scrolled off
// its top, and collects the replies a terminal sends back (the answer to a
// cursor-position query, and the mouse reports it makes for presses and the
// wheel under the modes the program set) for whoever plays the terminal's
// other side.
// Not thread-safe: a caller sharing it between threads locks around it.
#include <string>
#include <string_view>
#include <vector>

#include "emulated_screen.h"
#include "screen_reading.h"

struct VTerm;

namespace harness {

class TerminalEmulator {
 public:
  explicit TerminalEmulator(int rows = 25, int columns = 80, ScreenReading reading = {});
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  void Feed(std::string_view bytes);
  // How what comes after is read (already fed bytes stay as they were
  // decoded; colours are read afresh at every look).
  void SetReading(ScreenReading reading) { reading_ = reading; }
  const ScreenReading& Reading() const { return reading_; }
  // The replies since the last call.
  std::string TakeReplies();
  // The pointer at (row, column), 1-based, and button `button` (1 the
  // primary, 4 and 5 the wheel up and down; this libvterm has no sideways
  // wheel) pressed or released there. A report, if the program asked for
  // one, is among the replies.
  void MouseButton(int row, int column, int button, bool pressed);
  // Whether the program has turned on a mouse reporting mode.
  bool MouseReporting() const { return mouseReporting_; }

  ScreenSnapshot Screen() const;
  // One cell, 1-based, without copying the screen.
  EmulatedCell Cell(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  int Bells() const { return bells_; }
  // Oldest first: glyphs, trailing blanks dropped.
  const std::vector<std::string>& ScrolledOffLines() const { return scrolledOff_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  int rows_;
  int columns_;
  ScreenReading reading_;
  std::string heldBack_;  // the start of a character cut off at the end of a Feed
  VTerm* vterm_ = nullptr;
  std::string replies_;
  bool cursorVisible_ = true;
  bool mouseReporting_ = false;
  int bells_ = 0;
  std::vector<std::string> scrolledOff_;

  friend struct EmulatorCallbacks;
};

}  // namespace harness
