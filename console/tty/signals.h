#pragma once
// The signal side of the terminal backend: what every signal does to a
// program that has a terminal open (kSignalTable, below), the handlers that
// do it, and the two signals the programs ignore for their whole run.
//
// Whatever happens to the process, the terminal is left as the program found
// it: modes, colours, autowrap, the cursor shown. Giving the terminal back
// puts the cursor where the program has it, which the last output may have
// left elsewhere while the cursor was hidden. A signal the process ignored
// when the handlers were installed stays ignored. The handlers use only
// async-signal-safe calls: write() of bytes prepared beforehand or composed
// into a fixed buffer, tcsetattr(), sigaction(), sigprocmask(), raise().
//
// SIGKILL and SIGSTOP cannot be caught (nor signals 32 and 33, the C
// library's own): after them the terminal stays raw until the user types
// `stty sane` (or `reset`), as the man pages say.
#include <csignal>
#include <cstddef>
#include <string_view>

#include "console/tty/tty_mode.h"

namespace console {

// What a signal does while a terminal is open.
enum class SignalCourse {
  // The terminal given back, then the signal's own default action: the
  // process ends by it, and its parent sees that signal.
  EndsAfterGivingBack,
  // A break request and a wake-up for the reader of keys: appform's break;
  // the reader, whose break check is off, drops it.
  Break,
  // Ignored (WriteSignalsIgnored), so that the write that raised it fails
  // with EPIPE or EFBIG and the program reports it as a failed write.
  FailsTheWrite,
  // The terminal given back, then the stop; on continuing raw mode again
  // and a wake-up asking for a full repaint.
  StopsAfterGivingBack,
  // Raw mode again and the same wake-up (a continue without a stop of ours).
  RawAgain,
  // A wake-up asking to look at the size again: a repaint, or a notice
  // while the terminal is smaller than 80 x 25.
  LooksAtTheSize,
  // The default action, which neither ends the process nor concerns a
  // terminal in use.
  LeftAlone,
  // SIGKILL and SIGSTOP; and the two signals below SIGRTMIN, which the C
  // library keeps for its threads and refuses handlers for (sent by hand,
  // `kill -32`, they end the process as SIGKILL does).
  CannotBeCaught,
};

struct SignalRow {
  int signal;
  SignalCourse course;
};

// Every signal below the real-time ones, in number order. The real-time
// signals, SIGRTMIN to SIGRTMAX, end the process by default, and so are
// EndsAfterGivingBack too (CourseOf).
inline constexpr SignalRow kSignalTable[] = {
    {SIGHUP, SignalCourse::EndsAfterGivingBack},
    {SIGINT, SignalCourse::Break},  // only kill sends it: raw mode makes Ctrl+C key 3
    {SIGQUIT, SignalCourse::EndsAfterGivingBack},
    {SIGILL, SignalCourse::EndsAfterGivingBack},
    {SIGTRAP, SignalCourse::EndsAfterGivingBack},
    {SIGABRT, SignalCourse::EndsAfterGivingBack},
    {SIGBUS, SignalCourse::EndsAfterGivingBack},
    {SIGFPE, SignalCourse::EndsAfterGivingBack},
    {SIGKILL, SignalCourse::CannotBeCaught},
    {SIGUSR1, SignalCourse::EndsAfterGivingBack},
    {SIGSEGV, SignalCourse::EndsAfterGivingBack},
    {SIGUSR2, SignalCourse::EndsAfterGivingBack},
    {SIGPIPE, SignalCourse::FailsTheWrite},
    {SIGALRM, SignalCourse::EndsAfterGivingBack},
    {SIGTERM, SignalCourse::EndsAfterGivingBack},
    {SIGSTKFLT, SignalCourse::EndsAfterGivingBack},
    {SIGCHLD, SignalCourse::LeftAlone},
    {SIGCONT, SignalCourse::RawAgain},
    {SIGSTOP, SignalCourse::CannotBeCaught},
    {SIGTSTP, SignalCourse::StopsAfterGivingBack},
    // The kernel stops a background job that reads the terminal or changes
    // its modes before the read or the change happens: the terminal stays
    // the shell's, and a handler writing to it from the background would
    // spoil it.
    {SIGTTIN, SignalCourse::LeftAlone},
    {SIGTTOU, SignalCourse::LeftAlone},
    {SIGURG, SignalCourse::LeftAlone},
    {SIGXCPU, SignalCourse::EndsAfterGivingBack},
    {SIGXFSZ, SignalCourse::FailsTheWrite},
    {SIGVTALRM, SignalCourse::EndsAfterGivingBack},
    {SIGPROF, SignalCourse::EndsAfterGivingBack},
    {SIGWINCH, SignalCourse::LooksAtTheSize},
    {SIGIO, SignalCourse::EndsAfterGivingBack},
    {SIGPWR, SignalCourse::EndsAfterGivingBack},
    {SIGSYS, SignalCourse::EndsAfterGivingBack},
};

// The course of `signal`, 1 to SIGRTMAX.
SignalCourse CourseOf(int signal);

// What the wake-up pipe carries.
inline constexpr char kWakeBreak = 'b';
inline constexpr char kWakeContinued = 'c';
inline constexpr char kWakeResized = 'w';

// Installs the handlers of the table for terminal `fd` (modes `mode`),
// writing `restoreBytes` (at most kMostRestoreBytes) to it before it is
// given back, and wake-ups to `wakeFd`. Only one terminal at a time has
// them; false when another already does.
inline constexpr std::size_t kMostRestoreBytes = 128;
bool InstallSignalHandlers(int fd, const TtyMode& mode, std::string_view restoreBytes, int wakeFd);

// Replaces the bytes the handlers write before giving the terminal back
// (at most kMostRestoreBytes), for a terminal whose modes changed.
void SetRestoreBytes(std::string_view restoreBytes);

// Puts back the dispositions found at installation.
void RemoveSignalHandlers();

// Where the cursor goes when the handlers give the terminal back: the
// program's cursor as last presented (row 0: left where it is).
void SetGiveBackCursor(int row, int column) noexcept;

// SIGPIPE and SIGXFSZ ignored while one lives. A write to a closed pipe or
// past the file-size limit then fails with EPIPE or EFBIG, and the program
// goes on as for any failed write (appform's failure 101, the reader's
// report to an output that is gone), instead of being ended mid-screen with
// the terminal raw. A program holds one from before it opens its terminal
// until after its last write: appform's failure report comes after the
// terminal is closed. The dispositions found come back when it goes.
class WriteSignalsIgnored {
 public:
  WriteSignalsIgnored();
  ~WriteSignalsIgnored();
  WriteSignalsIgnored(const WriteSignalsIgnored&) = delete;
  WriteSignalsIgnored& operator=(const WriteSignalsIgnored&) = delete;

 private:
  struct sigaction pipe_{};
  struct sigaction fileSize_{};
};

// For a child the console starts: SIGPIPE and SIGXFSZ to their defaults, so
// that what it runs is not handed our ignoring. Async-signal-safe.
void DefaultWriteSignals() noexcept;

}  // namespace console
