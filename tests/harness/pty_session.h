#pragma once
// End-to-end harness: a pseudo-terminal whose master side is read by a pump
// thread into the terminal emulator (terminal_emulator.h), the way a
// person's terminal would show it. Replies the emulator makes (the answer to a
// cursor-position query, ESC[6n) go back into the pty as a terminal's would.
//
// Two ways to use it:
//   - Launch: runs a program as the session leader of a new session with the
//     pty's slave as its controlling terminal (and, unless told otherwise, as
//     its standard input, output and error);
//   - OpenDetached: only the pty, for a backend driven in-process on
//     SlavePath().
// Then: Type() keys, Click() and Wheel() the mouse (the emulator reports
// them only under the mouse modes the program turned on), wait for the screen (WaitUntil, WaitForRow), for silence
// (WaitForQuiet) or for the end (WaitForExit), and read back Screen(),
// RawOutput(), BellCount(), ScrolledOffLines(), Modes()/StartModes() and
// ChildCpuTime().
//
// All waits take a timeout and report failure instead of hanging. The
// destructor kills a child still running.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "emulated_screen.h"
#include "terminal_emulator.h"

namespace harness {

using std::chrono::milliseconds;

struct LaunchOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string workingDirectory;   // empty: the test's own
  // Added to the test's environment, replacing variables of the same name.
  // What decides how the programs draw is not taken from the test's own
  // environment: TERM is xterm-256color and LC_ALL C.UTF-8 unless given
  // here, and COLORTERM, LANG, LC_CTYPE, KELVO_COLOURS, KELVO_CHARSET,
  // KELVO_MOUSE, TERMINFO and TERMINFO_DIRS are only set when given here.
  std::vector<std::pair<std::string, std::string>> environment;
  // How the screen is read back: by default as the programs draw for the
  // default TERM, in the 256-colour cube entries of the VGA colours.
  ScreenReading reading{console::ColourFormKind::Vga256, false};
  int rows = 25;
  int columns = 80;
  // Empty: the pty. Otherwise a file opened for reading / created for writing.
  std::string standardInputFile;
  std::string standardOutputFile;
};

struct ExitStatus {
  bool exited = false;  // true: ended with `code`; false: killed by `signal`
  int code = -1;
  int signal = 0;
};

// The terminal modes in the layout of `stty -g` (flags and control
// characters in hex), for comparing before and after a run.
using TerminalModes = std::string;

class PtySession {
 public:
  // Throws std::runtime_error when the pty or the program cannot be started.
  static std::unique_ptr<PtySession> Launch(const LaunchOptions& options);
  static std::unique_ptr<PtySession> OpenDetached(int rows = 25, int columns = 80, ScreenReading reading = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  pid_t ChildPid() const { return child_; }

  // Sends bytes as typed keys (see keys.h for the common ones).
  void Type(std::string_view bytes);
  // A press and release of the primary button on (row, column), 1-based,
  // and wheel steps there (positive: down, negative: up), sent as the
  // emulator reports them; nothing is sent while the program has no mouse
  // reporting on.
  void Click(int row, int column);
  void Wheel(int steps, int row, int column);
  // Whether the program has turned the terminal's mouse reporting on.
  bool MouseReporting() const;
  // Feeds bytes straight into the emulator, as if the terminal had shown
  // them (a shell's earlier lines, or what it prints after the program);
  // they are not in the raw log.
  void FeedEmulator(std::string_view bytes);

  ScreenSnapshot Screen() const;
  // How what the program sends from now on is read back (a program that
  // changes its colour form).
  void SetReading(ScreenReading reading);
  // Every byte read from the pty so far, and the count of them.
  std::string RawOutput() const;
  std::size_t OutputSize() const;
  // When the last output arrived (and had reached the emulator); the launch
  // time before any. For timing a response by its last byte.
  std::chrono::steady_clock::time_point LastOutputTime() const;
  // Bells the emulator has rung.
  int BellCount() const;
  // Lines scrolled off the emulator's top, oldest first (glyphs, trailing
  // blanks dropped).
  std::vector<std::string> ScrolledOffLines() const;

  // True once `condition` holds for the screen; false at the timeout. The
  // condition runs with the session locked: it must not call the session.
  bool WaitUntil(const std::function<bool(const ScreenSnapshot&)>& condition, milliseconds timeout);
  // Waits until row `row` contains `text` (UTF-8).
  bool WaitForRow(int row, std::string_view text, milliseconds timeout);
  // True once the output from byte `from` on contains `bytes`. A test that
  // writes a marker the emulator ignores (say an OSC title) to the slave
  // after a backend's write knows the emulator has taken that write in.
  bool WaitForOutput(std::string_view bytes, std::size_t from, milliseconds timeout);
  // True once no output arrived for `quiet` (counted from the call at the
  // earliest); false when output kept coming until the timeout.
  bool WaitForQuiet(milliseconds quiet, milliseconds timeout);
  // Waits for the child's end and for its last output to reach the emulator.
  std::optional<ExitStatus> WaitForExit(milliseconds timeout);

  void SendSignal(int signal);
  // The pty's modes now (read through a slave descriptor the harness keeps),
  // and as they were just before the child started.
  TerminalModes Modes() const;
  const TerminalModes& StartModes() const { return startModes_; }
  // CPU time the child has used so far; nothing once it is gone.
  std::optional<milliseconds> ChildCpuTime() const;

 private:
  PtySession(int rows, int columns, ScreenReading reading);
  void StartChild(const LaunchOptions& options);
  void Pump();
  // Feeds the emulator (the session locked) and returns its replies.
  std::string FeedLocked(std::string_view bytes);
  // Presses or releases `button` in the emulator and sends its report.
  void MouseButton(int row, int column, int button, bool pressed);
  bool Reaped() const;
  void Drain();

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;  // kept open: modes stay readable and output stays buffered after the child ends
  int wake_[2] = {-1, -1};
  std::string slavePath_;
  pid_t child_ = -1;
  std::optional<ExitStatus> exitStatus_;
  TerminalModes startModes_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TerminalEmulator emulator_;
  std::string raw_;
  std::chrono::steady_clock::time_point lastOutput_;
  bool pumpEnded_ = false;
  // Written to the slave once the child is gone; when it comes back out of
  // the master everything the child wrote before has reached the emulator.
  // It is taken out of the raw log again.
  std::string drainMarker_;
  bool drained_ = false;
  std::thread pump_;
};

}  // namespace harness
