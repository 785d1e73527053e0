#include "console/tty/signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/break_request.h"
#include "console/output/terminal_encoder.h"

// Signal handlers can reach only static state: this file keeps, for the one
// terminal that has the handlers, what they need, prepared before they can
// run. Nothing here is touched outside installation and removal.

namespace console {
namespace {

constexpr std::array<int, 8> kEndingSignals{SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array<int, 4> kOtherSignals{SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kSignalSlots = 65;

struct HandlerState {
  volatile std::sig_atomic_t installed = 0;
  int fd = -1;
  int wakeFd = -1;
  TtyMode mode{};
  char restore[64]{};
  std::size_t restoreLength = 0;
  struct sigaction previous[kSignalSlots]{};
  bool handled[kSignalSlots]{};
};
HandlerState state;

// Updated after every flush, read by the handlers: plain lock-free values.
std::atomic<int> giveBackRow{0};
std::atomic<int> giveBackColumn{0};
static_assert(std::atomic<int>::is_always_lock_free);

void WriteAllSafely(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void Wake(char what) {
  if (state.wakeFd >= 0) WriteAllSafely(state.wakeFd, &what, 1);
}

// The restore bytes and the cursor's move, in one write.
void GiveTerminalBack() {
  std::array<char, sizeof state.restore + 16> bytes;
  ByteSink out{std::span<char>(bytes)};
  out.Put(std::string_view(state.restore, state.restoreLength));
  const int row = giveBackRow.load(std::memory_order_relaxed);
  if (row > 0) TerminalEncoder::CursorTo(row, giveBackColumn.load(std::memory_order_relaxed), out);
  WriteAllSafely(state.fd, bytes.data(), std::min(out.Count(), bytes.size()));
  RestoreMode(state.fd, state.mode);
}

void OnInterrupt(int) {
  const int savedErrno = errno;
  RequestBreak();
  Wake(kWakeBreak);
  errno = savedErrno;
}

void OnEnding(int signal) {
  if (state.installed) GiveTerminalBack();
  // Let the signal take its course: the disposition found at installation,
  // then the signal again (delivered once this handler returns).
  sigaction(signal, &state.previous[signal], nullptr);
  raise(signal);
}

void Handle(int signal, void (*handler)(int));

void OnStop(int) {
  const int savedErrno = errno;
  GiveTerminalBack();
  struct sigaction stop{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until continued
  Handle(SIGTSTP, OnStop);
  EnterRawMode(state.fd, state.mode);
  Wake(kWakeContinued);
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  EnterRawMode(state.fd, state.mode);
  Wake(kWakeContinued);
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  Wake(kWakeResized);
  errno = savedErrno;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction previous{};
  sigaction(signal, nullptr, &previous);
  state.previous[signal] = previous;
  if (previous.sa_handler == SIG_IGN) return;  // ignored by whoever started us: stays so
  state.handled[signal] = true;
  Handle(signal, handler);
}

}  // namespace

bool InstallSignalHandlers(int fd, const TtyMode& mode, std::string_view restoreBytes, int wakeFd) {
  if (state.installed) return false;
  state.fd = fd;
  state.wakeFd = wakeFd;
  state.mode = mode;
  state.restoreLength = std::min(restoreBytes.size(), sizeof state.restore);
  std::memcpy(state.restore, restoreBytes.data(), state.restoreLength);
  for (bool& handled : state.handled) handled = false;
  state.installed = 1;
  for (int signal : kEndingSignals) Install(signal, OnEnding);
  Install(SIGINT, OnInterrupt);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
  return true;
}

void SetGiveBackCursor(int row, int column) noexcept {
  giveBackColumn.store(column, std::memory_order_relaxed);
  giveBackRow.store(row, std::memory_order_relaxed);
}

void RemoveSignalHandlers() {
  if (!state.installed) return;
  for (int signal : kEndingSignals) {
    if (state.handled[signal]) sigaction(signal, &state.previous[signal], nullptr);
  }
  for (int signal : kOtherSignals) {
    if (state.handled[signal]) sigaction(signal, &state.previous[signal], nullptr);
  }
  state.installed = 0;
  state.wakeFd = -1;
  SetGiveBackCursor(0, 0);
}

}  // namespace console
