// Signals sent to a process that has a terminal open: the process is forked
// onto a pseudo-terminal, and the test looks at the terminal's modes and at
// the bytes the process wrote.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <csignal>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "console/tty/signals.h"
#include "console/tty/tty_terminal.h"
#include "tests/harness/terminal_emulator.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

constexpr int kCursorRow = 20;
constexpr int kCursorColumn = 40;

// What a terminal shows after `bytes`: the cursor's place and visibility.
struct ShownCursor {
  int row;
  int column;
  bool visible;
};
ShownCursor CursorAfter(const std::string& bytes) {
  harness::TerminalEmulator emulator;
  emulator.Feed(bytes);
  return {emulator.CursorRow(), emulator.CursorColumn(), emulator.CursorVisible()};
}

// A child process showing "ready" on a terminal, its cursor hidden and moved
// on to (20, 40), and then waiting for keys.
class Child {
 public:
  Child() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) RunChild();
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads the child's output (answering its cursor query) until `text`
  // has appeared after what was read before.
  bool AwaitOutput(const std::string& text) {
    const std::size_t from = output_.size();
    for (const auto until = Clock::now() + 3s; Clock::now() < until;) {
      pollfd in = {master_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      char bytes[4096];
      const ssize_t count = read(master_, bytes, sizeof bytes);
      if (count <= 0) continue;
      output_.append(bytes, static_cast<std::size_t>(count));
      if (!answered_ && output_.find("\x1b[6n") != std::string::npos) {
        answered_ = true;
        EXPECT_EQ(write(master_, "\x1b[3;1R", 6), 6);
      }
      if (output_.find(text, from) != std::string::npos) return true;
    }
    return false;
  }

  // Reads what is left of the output, until none comes for a while.
  void ReadRest() {
    for (;;) {
      pollfd in = {master_, POLLIN, 0};
      if (poll(&in, 1, 50) <= 0) return;
      char bytes[4096];
      const ssize_t count = read(master_, bytes, sizeof bytes);
      if (count <= 0) return;
      output_.append(bytes, static_cast<std::size_t>(count));
    }
  }

  void Signal(int signal) { kill(pid_, signal); }
  int WaitForEnd() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return status;
  }
  bool WaitForStop() {
    for (const auto until = Clock::now() + 3s; Clock::now() < until;) {
      int status = 0;
      const pid_t changed = waitpid(pid_, &status, WUNTRACED | WNOHANG);
      if (changed == pid_) return WIFSTOPPED(status);
      if (changed < 0) return false;
      usleep(10'000);
    }
    return false;
  }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    kill(pid_, SIGWINCH);
  }
  bool ModesAsBefore() const {
    termios now{};
    tcgetattr(slave_, &now);
    return SameModes(now, before_);
  }
  const std::string& Output() const { return output_; }

 private:
  [[noreturn]] void RunChild() {
    // A group of its own under the test's: a stop signal is discarded in an
    // orphaned group, as the test's own group may be under a runner without
    // job control.
    setpgid(0, 0);
    std::string error;
    std::optional<OpenedTerminal> opened = AttachTerminal(slave_, error);
    if (!opened) _exit(90);
    try {
      ScreenModel model = opened->start;
      model.ShowCursor(false);
      model.WriteText("ready");
      model.MoveCursor(kCursorRow, kCursorColumn);
      opened->terminal->Present(model);
      for (;;) opened->terminal->Read(Terminal::kForever);
    } catch (const ProgramEnd& end) {
      _exit(end.exitCode);
    }
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  pid_t pid_ = -1;
  bool ended_ = false;
  bool answered_ = false;
  std::string output_;
};

constexpr const char* kRestored = "\x1b[0m\x1b[?7h\x1b[?25h";

// The signals of the table that end the process, real-time ones included.
std::vector<int> EndingSignals() {
  std::vector<int> signals;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (CourseOf(signal) == SignalCourse::EndsAfterGivingBack) signals.push_back(signal);
  }
  return signals;
}

TEST(TerminalSignals, EndingSignalsRestoreTheTerminalAndEndTheProcessBySignal) {
  for (int signal : EndingSignals()) {
    Child child;
    ASSERT_TRUE(child.AwaitOutput("ready")) << strsignal(signal);
    EXPECT_FALSE(child.ModesAsBefore());
    child.Signal(signal);
    child.AwaitOutput(kRestored);
    const int status = child.WaitForEnd();
    const bool bySignal = WIFSIGNALED(status) && WTERMSIG(status) == signal;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's own handler takes over the crash signals and
    // ends the process with an exit code of its own.
    const bool sanitizerEnded = WIFEXITED(status) && WEXITSTATUS(status) != 0;
    EXPECT_TRUE(bySignal || sanitizerEnded) << strsignal(signal) << ", status " << status;
#else
    EXPECT_TRUE(bySignal) << strsignal(signal) << ", status " << status;
#endif
    EXPECT_TRUE(child.ModesAsBefore()) << strsignal(signal);
    EXPECT_NE(child.Output().find(kRestored), std::string::npos) << strsignal(signal);
    // The shell goes on where the program's cursor was, not where its last
    // output left the hidden cursor.
    child.ReadRest();
    const ShownCursor cursor = CursorAfter(child.Output());
    EXPECT_EQ(cursor.row, kCursorRow) << strsignal(signal);
    EXPECT_EQ(cursor.column, kCursorColumn) << strsignal(signal);
    EXPECT_TRUE(cursor.visible) << strsignal(signal);
  }
}

TEST(TerminalSignals, AStopGivesTheTerminalBackAndContinuingRepaints) {
  Child child;
  ASSERT_TRUE(child.AwaitOutput("ready"));
  child.Signal(SIGTSTP);
  ASSERT_TRUE(child.WaitForStop());
  EXPECT_TRUE(child.ModesAsBefore());
  EXPECT_TRUE(child.AwaitOutput(kRestored));
  child.ReadRest();
  const ShownCursor cursor = CursorAfter(child.Output());
  EXPECT_EQ(cursor.row, kCursorRow);
  EXPECT_EQ(cursor.column, kCursorColumn);

  child.Signal(SIGCONT);
  EXPECT_TRUE(child.AwaitOutput("ready"));  // painted again in full
  EXPECT_FALSE(child.ModesAsBefore());      // raw again
}

TEST(TerminalSignals, ATooSmallTerminalShowsANoticeUntilItIsLargeEnough) {
  Child child;
  ASSERT_TRUE(child.AwaitOutput("ready"));
  child.Resize(60, 20);
  EXPECT_TRUE(child.AwaitOutput("at least 80 x 25"));
  child.Resize(100, 30);
  EXPECT_TRUE(child.AwaitOutput("ready"));
}

// What the system does with a signal when no handler is there, as seen in
// a child that sends it to itself.
enum class DefaultAction { Ends, Stops, Nothing };

DefaultAction DefaultActionOf(int signal) {
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_DUMPABLE, 0);  // no core file
    setpgid(0, 0);              // a group that is not orphaned: stop signals stop it
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);  // refused for the C library's own
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    kill(getpid(), signal);  // acted on before kill returns
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return DefaultAction::Stops;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == signal) return DefaultAction::Ends;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(signal) << ", status " << status;
  return DefaultAction::Nothing;
}

// The table against the system: every signal whose default would end the
// program is given a course that keeps the terminal usable, or is one that
// cannot be caught; every signal called uncatchable is refused a handler.
TEST(TerminalSignals, EverySignalWhoseDefaultEndsTheProgramHasACourse) {
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    SCOPED_TRACE(std::to_string(signal) + " " + strsignal(signal));
    const DefaultAction action = DefaultActionOf(signal);
    switch (CourseOf(signal)) {
      case SignalCourse::EndsAfterGivingBack:
      case SignalCourse::Break:
      case SignalCourse::FailsTheWrite:
        EXPECT_EQ(action, DefaultAction::Ends);
        break;
      case SignalCourse::StopsAfterGivingBack:
        EXPECT_EQ(action, DefaultAction::Stops);
        break;
      case SignalCourse::RawAgain:
      case SignalCourse::LooksAtTheSize:
        EXPECT_EQ(action, DefaultAction::Nothing);
        break;
      case SignalCourse::LeftAlone:
        EXPECT_NE(action, DefaultAction::Ends);
        break;
      case SignalCourse::CannotBeCaught: {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        errno = 0;
        EXPECT_NE(sigaction(signal, &standard, nullptr), 0);
        EXPECT_EQ(errno, EINVAL);
        break;
      }
    }
  }
}

// What a child sees of a write that a signal would end, `error` when it
// comes back failed, or how the signal ended it.
struct FailingWrite {
  const char* what;
  int signal;
  int error;
  void (*prepare)();
  int (*open)();
};

const FailingWrite kFailingWrites[] = {
    {"a pipe no one reads", SIGPIPE, EPIPE, [] {},
     [] {
       int ends[2];
       if (pipe(ends) != 0) return -1;
       close(ends[0]);
       return ends[1];
     }},
    {"a file past the size limit", SIGXFSZ, EFBIG,
     [] {
       const rlimit none{0, 0};
       setrlimit(RLIMIT_FSIZE, &none);
     },
     [] {
       char path[] = "/tmp/kelvo-limit-XXXXXX";
       const int fd = mkstemp(path);
       unlink(path);
       return fd;
     }},
};

// Runs `write` in a child: exit code 0 when it failed with `error` and the
// signal's disposition was back as found afterwards; otherwise the status.
int WriteInChild(const FailingWrite& write, bool ignoring) {
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_DUMPABLE, 0);
    struct sigaction standard {};  // found as a plain program finds it
    standard.sa_handler = SIG_DFL;
    sigaction(write.signal, &standard, nullptr);
    write.prepare();
    const int fd = write.open();
    if (fd < 0) _exit(10);
    int error = 0;
    {
      std::optional<WriteSignalsIgnored> ignored;
      if (ignoring) ignored.emplace();
      errno = 0;
      error = ::write(fd, "x", 1) < 0 ? errno : 0;
    }
    struct sigaction now {};
    sigaction(write.signal, nullptr, &now);
    if (now.sa_handler != SIG_DFL) _exit(11);
    _exit(error == write.error ? 0 : 12);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(TerminalSignals, WhileWriteSignalsAreIgnoredTheWriteFailsInstead) {
  for (const FailingWrite& write : kFailingWrites) {
    SCOPED_TRACE(write.what);
    const int ignoring = WriteInChild(write, true);
    EXPECT_TRUE(WIFEXITED(ignoring) && WEXITSTATUS(ignoring) == 0) << "status " << ignoring;
    const int plain = WriteInChild(write, false);
    EXPECT_TRUE(WIFSIGNALED(plain) && WTERMSIG(plain) == write.signal) << "without: status " << plain;
  }
}

}  // namespace
}  // namespace console
