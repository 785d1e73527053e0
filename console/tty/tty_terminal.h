#pragma once
// The console on a real terminal (POSIX). It drives the controlling terminal
// (/dev/tty) or a given tty descriptor, so standard input and output stay
// free for the programs.
//
// Opening checks the size (at least 80 x 25), switches to raw mode with the
// signal keys off (Ctrl+C is key 3, Ctrl+\ is the break), and, for a
// program that starts below the user's earlier output, asks the terminal
// where its cursor is (ESC[6n, waited for at most kCursorQueryTimeout; keys
// typed meanwhile are kept) and when the cursor lies below row 25 moves the
// earlier output up so the program starts on row 25. A program that clears
// the screen before it draws skips the question: nothing is waited for, and
// the first Present paints every cell. The 80 x 25 screen is the terminal's
// top-left corner. Nothing is painted until the first Present.
//
// How it talks to the terminal (colour form, character set, the key
// sequences terminfo names) is the profile it is given (terminal_profile.h).
//
// Present writes the difference between the model and what the terminal
// shows, in one buffer (see screen_writer.h). Read blocks in poll() on the
// terminal and on a wake-up pipe that the signal handlers write to. A
// terminal that goes away (end of input, read error, hang-up) restores what
// it can and throws ProgramEnd{129}. Close restores modes, colours, autowrap
// and the cursor's visibility, and leaves the cursor at the model's cursor;
// the last picture stays on the terminal.
//
// The break key (Ctrl+\) sets the break request the moment its byte is read,
// ahead of the keys queued before it; it is then queued as a Break input in
// its place for the key readers that count it as a key.
//
// Pointer input, once asked for (and unless the profile leaves the mouse to
// the terminal): the terminal's mouse reporting goes on with the next
// picture painted (mouse_modes.h), its reports come in as pointer events,
// and it goes off again on every way out: Close, and the restore bytes the
// signal handlers write before a signal ends or stops the program; Close
// then reads up to the answer to a cursor query and nothing past it, so that
// reports sent before the terminal turned reporting off are not left for the
// shell while whatever follows the answer is. Keys typed before the answer
// came are given back to the terminal's input (hand_back_input.h), reports
// and the answer left out, while it is still raw; where the kernel refuses
// that (TIOCSTI), those keys are lost. After a stop it goes on again with
// the repaint. Reports that come while it is
// off, or while the screen is not shown, are dropped.
//
// Signals while a terminal is open are as signals.h's table says: SIGINT
// requests a break; every signal whose default ends the process restores the
// terminal and then ends it by the same signal; SIGTSTP restores and stops,
// SIGCONT returns to raw mode and repaints; SIGWINCH repaints, and while the
// terminal is smaller than 80 x 25 a notice is shown instead of the screen.
// SIGPIPE and SIGXFSZ are the programs' to ignore (WriteSignalsIgnored).
//
// Harnesses attaching a pty slave should answer the ESC[6n query (a terminal
// emulator library does so through its output callback); without an answer
// opening waits the full kCursorQueryTimeout, then starts at (1, 1) with the
// whole screen to be painted.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/model/screen_model.h"
#include "console/output/glyph_table.h"
#include "console/output/screen_writer.h"
#include "console/terminal.h"
#include "console/tty/key_decoder.h"
#include "console/tty/terminal_profile.h"
#include "console/tty/tty_mode.h"

namespace console {

// Whether opening asks where the terminal's cursor is.
enum class StartCursor {
  Ask,        // the program continues below the user's earlier output
  NotNeeded,  // the program clears the screen before it draws anything
};

class TtyTerminal : public Terminal {
 public:
  // Takes ownership of `fd`, an open terminal whose modes are `mode`.
  TtyTerminal(int fd, TtyMode mode, const TerminalProfile& profile = {});
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void Present(const ScreenModel& model) override;
  TerminalInput Read(std::chrono::milliseconds timeout) override;
  void TakeInArrivedInput() override;
  void DiscardTypeAhead() override;
  void Close(const ScreenModel& model) override;
  void TakePointerInput(bool on) override;

  // Start-up: raw mode, the cursor query when asked for, moving earlier
  // output up. `start`, a blank model, gets the cursor where the program
  // starts; false with `error` set when the terminal cannot be used.
  bool Start(std::string& error, ScreenModel& start, StartCursor startCursor = StartCursor::Ask);

  // From now on colours go out in `kind`'s form; the next Present paints
  // everything again (for trying the forms out side by side).
  void ChangeColourForm(ColourFormKind kind);
  ColourFormKind ColourFormInUse() const { return form_.colours->Kind(); }

  // Long enough for an answer across a continent and back over SSH, short
  // enough that a terminal or gateway that never answers costs little.
  static constexpr std::chrono::milliseconds kCursorQueryTimeout{400};

 private:
  // Waits at most `milliseconds` (-1: as long as it takes) for bytes or a
  // wake-up and takes in whatever came.
  void AwaitInput(int milliseconds);
  void FeedBytes(std::string_view bytes);
  void HandleWakeUps();
  void HandleResize();
  void Repaint();
  bool WriteAll(std::string_view bytes);
  // What the signal handlers write before they give the terminal back.
  std::string RestoreBytes() const;
  // `bytes` about to paint the screen, with the mouse reporting turned on
  // first when it is wanted and not on.
  void WithMouseReporting(std::string& bytes);
  // At close, after "reporting off" and a cursor query: reads up to the
  // answer and not past it, so no mouse report is left for whatever reads
  // the terminal next; returns the bytes of the keys typed meanwhile.
  std::string TakeInReportsInFlight();
  // Modes back as found, signal handlers off; nothing written.
  void Abandon();
  [[noreturn]] void EndOnHangUp();

  int fd_;
  TtyMode mode_;
  GlyphTable glyphs_;
  EncoderForm form_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  bool signalsInstalled_ = false;
  KeyDecoder decoder_;
  // Kept from key to key and flush to flush so that their storage is reused.
  std::vector<DecodedInput> decoded_;
  std::string output_;
  // Made anew in place when the start changes (emplace): an assigned
  // writer would first be built on the stack, some 6 kB.
  std::optional<ScreenWriter> writer_;
  std::deque<TerminalInput> pending_;
  std::optional<std::pair<int, int>> cursorReport_;
  std::chrono::steady_clock::time_point partialSince_{};
  // The model last presented, repainted from after a stop or a resize.
  const ScreenModel* presented_ = nullptr;
  bool tooSmall_ = false;
  bool closed_ = false;
  bool hungUp_ = false;
  bool mouseAllowed_ = true;   // the profile's word
  bool pointerTaken_ = false;  // the program asked for pointer input
  bool mouseOn_ = false;       // the terminal was last told to report
};

struct OpenedTerminal {
  std::unique_ptr<TtyTerminal> terminal;
  ScreenModel start;
};

// Opens /dev/tty, described by the process's environment, terminfo and
// locale under `settings`. On nothing, `error` holds the reason for
// standard error: one line, and for a terminal smaller than 80 x 25 a
// second one on how to enlarge it; the program then exits with 1. A
// terminal that cannot place the cursor is refused before /dev/tty is
// opened.
std::optional<OpenedTerminal> OpenControllingTerminal(const DisplaySettings& settings, std::string& error,
                                                     StartCursor startCursor = StartCursor::Ask);

// The same on a given terminal descriptor (a pty slave in tests), with the
// profile given. The descriptor is duplicated; the caller keeps its own.
std::optional<OpenedTerminal> AttachTerminal(int fd, std::string& error, const TerminalProfile& profile = {},
                                            StartCursor startCursor = StartCursor::Ask);

}  // namespace console
