#pragma once
// The signal side of the terminal backend. While a terminal is open its
// handlers keep the terminal usable whatever happens to the process:
//   SIGINT            a break request, and a wake-up for the reader of keys;
//   SIGTERM, SIGHUP, SIGQUIT and the crash signals (SIGSEGV, SIGABRT, SIGBUS,
//                     SIGFPE, SIGILL): restore the terminal, then the signal
//                     takes its course as if no handler had been there;
//   SIGTSTP           restore the terminal and stop; on continuing, raw mode
//                     again and a wake-up asking for a full repaint;
//   SIGCONT           raw mode again and the same wake-up;
//   SIGWINCH          a wake-up asking to look at the size again.
// Giving the terminal back puts the cursor where the program has it, which
// the last output may have left elsewhere while the cursor was hidden.
// A signal the process ignored when the handlers were installed stays
// ignored. The handlers use only async-signal-safe calls: write() of bytes
// prepared beforehand or composed into a fixed buffer, tcsetattr(),
// sigaction(), raise().
#include <string_view>

#include "console/tty/tty_mode.h"

namespace console {

// What the wake-up pipe carries.
inline constexpr char kWakeBreak = 'b';
inline constexpr char kWakeContinued = 'c';
inline constexpr char kWakeResized = 'w';

// Installs the handlers for terminal `fd` (modes `mode`), writing
// `restoreBytes` to it before it is given back, and wake-ups to `wakeFd`.
// Only one terminal at a time has them; false when another already does.
bool InstallSignalHandlers(int fd, const TtyMode& mode, std::string_view restoreBytes, int wakeFd);

// Puts back the dispositions found at installation.
void RemoveSignalHandlers();

// Where the cursor goes when the handlers give the terminal back: the
// program's cursor as last presented (row 0: left where it is).
void SetGiveBackCursor(int row, int column) noexcept;

}  // namespace console
