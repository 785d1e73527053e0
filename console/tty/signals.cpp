#include "console/tty/signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "console/break_request.h"
#include "console/output/terminal_encoder.h"

// Signal handlers can reach only static state: this file keeps, for the one
// terminal that has the handlers, what they need, prepared before they can
// run. Nothing here is touched outside installation and removal.

namespace console {
namespace {

constexpr int kSignalSlots = _NSIG;  // signals 1 to SIGRTMAX

struct HandlerState {
  volatile std::sig_atomic_t installed = 0;
  int fd = -1;
  int wakeFd = -1;
  TtyMode mode{};
  char restore[kMostRestoreBytes]{};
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

// Runs with every signal blocked, so that a second ending signal cannot cut
// into the restore bytes.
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

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// One call sets the handler and reads what was there; a signal that was
// ignored gets that back. Signals are blocked meanwhile (InstallSignalHandlers),
// so none meets the handler in between.
void Install(int signal, void (*handler)(int), bool blockingAll) {
  struct sigaction action{};
  action.sa_handler = handler;
  if (blockingAll) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  action.sa_flags = SA_RESTART;
  struct sigaction& previous = state.previous[signal];
  if (sigaction(signal, &action, &previous) != 0) return;
  if (Ignored(previous)) {  // ignored by whoever started us: stays so
    sigaction(signal, &previous, nullptr);
    return;
  }
  state.handled[signal] = true;
}

}  // namespace

SignalCourse CourseOf(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return SignalCourse::EndsAfterGivingBack;
  for (const SignalRow& row : kSignalTable) {
    if (row.signal == signal) return row.course;
  }
  return SignalCourse::CannotBeCaught;  // 32 and 33
}

bool InstallSignalHandlers(int fd, const TtyMode& mode, std::string_view restoreBytes, int wakeFd) {
  if (state.installed) return false;
  state.fd = fd;
  state.wakeFd = wakeFd;
  state.mode = mode;
  state.restoreLength = std::min(restoreBytes.size(), sizeof state.restore);
  std::memcpy(state.restore, restoreBytes.data(), state.restoreLength);
  for (bool& handled : state.handled) handled = false;
  state.installed = 1;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (int signal = 1; signal <= SIGRTMAX && signal < kSignalSlots; ++signal) {
    switch (CourseOf(signal)) {
      case SignalCourse::EndsAfterGivingBack: Install(signal, OnEnding, true); break;
      case SignalCourse::Break: Install(signal, OnInterrupt, false); break;
      case SignalCourse::StopsAfterGivingBack: Install(signal, OnStop, false); break;
      case SignalCourse::RawAgain: Install(signal, OnContinue, false); break;
      case SignalCourse::LooksAtTheSize: Install(signal, OnResize, false); break;
      case SignalCourse::FailsTheWrite:  // ignored by WriteSignalsIgnored, for the whole run
      case SignalCourse::LeftAlone:
      case SignalCourse::CannotBeCaught: break;
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void SetRestoreBytes(std::string_view restoreBytes) {
  if (!state.installed) return;
  // Every signal held back while the bytes change: a handler sees the old
  // ones or the new, never half of each.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  state.restoreLength = std::min(restoreBytes.size(), sizeof state.restore);
  std::memcpy(state.restore, restoreBytes.data(), state.restoreLength);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void SetGiveBackCursor(int row, int column) noexcept {
  giveBackColumn.store(column, std::memory_order_relaxed);
  giveBackRow.store(row, std::memory_order_relaxed);
}

void RemoveSignalHandlers() {
  if (!state.installed) return;
  for (int signal = 1; signal < kSignalSlots; ++signal) {
    if (state.handled[signal]) sigaction(signal, &state.previous[signal], nullptr);
  }
  state.installed = 0;
  state.wakeFd = -1;
  SetGiveBackCursor(0, 0);
}

WriteSignalsIgnored::WriteSignalsIgnored() {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &pipe_);
  sigaction(SIGXFSZ, &ignore, &fileSize_);
}

WriteSignalsIgnored::~WriteSignalsIgnored() {
  sigaction(SIGPIPE, &pipe_, nullptr);
  sigaction(SIGXFSZ, &fileSize_, nullptr);
}

void DefaultWriteSignals() noexcept {
  struct sigaction standard{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGPIPE, &standard, nullptr);
  sigaction(SIGXFSZ, &standard, nullptr);
}

}  // namespace console
