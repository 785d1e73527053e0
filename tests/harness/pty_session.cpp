/*
 * Runs a program on a pseudo-terminal, or opens the terminal alone, and keeps an emulated screen
 * of what comes out. The pump thread reads the master, appends to the raw log, feeds the emulator
 * and writes its replies back, while the test's thread types, waits and takes copies of the state.
 * The mutex guards the emulator, the log and the drain fields, and the condition variable
 * announces changes to the waits. The child's pid and exit status lie outside that lock, so calls
 * that start, signal or reap the child belong on one thread. After the child is reaped, a marker
 * sent through the slave shows that its last output has been taken in.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "exec_arguments.h"
#include "process_table.h"

extern char** environ;

namespace harness {

namespace {

// Reads errno, so it must be called before anything else can change it; StartChild sets errno by
// hand for this reason.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      Fail("write to pty");
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string NameOf(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

// The variables that decide how a program draws: never inherited.
constexpr const char* kDisplayVariables[] = {"TERM",          "COLORTERM",     "LANG",     "LC_ALL",       "LC_CTYPE",
                                             "KELVO_COLOURS", "KELVO_CHARSET", "KELVO_MOUSE", "TERMINFO", "TERMINFO_DIRS"};

// Builds the child's environment as "NAME=value" strings: inherited variables first, minus the
// display variables and those given in the options, then the given ones and the defaults.
std::vector<std::string> ChildEnvironment(const LaunchOptions& options) {
  std::vector<std::pair<std::string, std::string>> extra = options.environment;
  auto given = [&extra](std::string_view name) {
    for (const auto& added : extra) {
      if (added.first == name) return true;
    }
    return false;
  };
  // The defaults go into the same list that given() searches by reference, so the loop below also
  // drops an inherited TERM or LC_ALL in their favour.
  if (!given("TERM")) extra.emplace_back("TERM", "xterm-256color");
  if (!given("LC_ALL")) extra.emplace_back("LC_ALL", "C.UTF-8");
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string assignment(*entry);
    const std::string name = NameOf(assignment);
    bool dropped = given(name);
    for (const char* display : kDisplayVariables) dropped = dropped || name == display;
    if (!dropped) result.push_back(assignment);
  }
  for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

// Opens both ends of the pty and sets its size before a program can ask for it. The pump starts
// last because it uses the descriptors and lastOutput_ at once; until then no lock is needed.
PtySession::PtySession(int rows, int columns, ScreenReading reading)
    : rows_(rows), columns_(columns), emulator_(rows, columns, reading) {
  // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal, and O_CLOEXEC
  // keeps the descriptor out of the launched program.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) Fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("grantpt/unlockpt");
  char path[128];
  if (ptsname_r(master_, path, sizeof path) != 0) Fail("ptsname_r");
  slavePath_ = path;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
  slave_ = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) Fail("open pty slave");
  if (pipe2(wake_, O_CLOEXEC) != 0) Fail("pipe2");

  lastOutput_ = std::chrono::steady_clock::now();
  pump_ = std::thread([this] { Pump(); });
}

// No child is started, so child_ stays -1: WaitForExit returns nothing and SendSignal does
// nothing.
std::unique_ptr<PtySession> PtySession::OpenDetached(int rows, int columns, ScreenReading reading) {
  return std::unique_ptr<PtySession>(new PtySession(rows, columns, reading));
}

std::unique_ptr<PtySession> PtySession::Launch(const LaunchOptions& options) {
  if (options.argv.empty()) throw std::invalid_argument("no program to launch");
  // The session is owned before the child is started, so if StartChild throws, the destructor
  // still stops the pump thread and closes the descriptors.
  std::unique_ptr<PtySession> session(new PtySession(options.rows, options.columns, options.reading));
  session->StartChild(options);
  return session;
}

void PtySession::StartChild(const LaunchOptions& options) {
  // Everything the child needs is prepared before fork: between fork and exec
  // only async-signal-safe calls are allowed (other threads may hold locks).
  std::vector<std::string> argvStrings = options.argv;
  std::vector<std::string> envStrings = ChildEnvironment(options);
  std::vector<char*> argv = harness::ExecArguments(argvStrings);
  std::vector<char*> envp = harness::ExecArguments(envStrings);
  const char* slavePath = slavePath_.c_str();
  const char* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  const char* inputFile = options.standardInputFile.empty() ? nullptr : options.standardInputFile.c_str();
  const char* outputFile = options.standardOutputFile.empty() ? nullptr : options.standardOutputFile.c_str();

  int failure[2];
  // Tells the parent whether exec worked. A successful exec closes the write end and the parent
  // reads end of file; a failed step sends its errno instead.
  if (pipe2(failure, O_CLOEXEC) != 0) Fail("pipe2");
  // Taken before fork, since the program may change the modes as soon as it runs.
  startModes_ = Modes();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // A blocked signal mask and ignored signals survive exec, so both are reset; otherwise the
    // program would inherit the test runner's settings. The calls that fail, as for SIGKILL, do no
    // harm.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
    auto die = [&](void) {
      const int error = errno;
      (void)!::write(failure[1], &error, sizeof error);
      // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would
      // run and flush a second time.
      _exit(127);
    };
    // Only a session leader can acquire a controlling terminal, so this must come before
    // TIOCSCTTY.
    if (setsid() < 0) die();
    const int terminal = ::open(slavePath, O_RDWR);  // the session leader's first tty: its controlling terminal
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) die();
    // The files are opened before chdir, so relative names are resolved in the test's directory,
    // whereas a relative argv[0] is resolved in the new one.
    const int input = inputFile ? ::open(inputFile, O_RDONLY) : terminal;
    const int output = outputFile ? ::open(outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644) : terminal;
    if (input < 0 || output < 0) die();
    if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(terminal, 2) < 0) die();
    for (const int fd : {terminal, input, output}) {
      // Numbers 0 to 2 are the standard streams just set up and must stay open. Where input or
      // output is the terminal itself, the repeated close merely fails.
      if (fd > 2) ::close(fd);
    }
    if (directory != nullptr && chdir(directory) != 0) die();
    execve(argv[0], argv.data(), envp.data());
    die();
  }
  ::close(failure[1]);
  int error = 0;
  ssize_t got;
  // Blocks until exec succeeds or the child reports an error. The parent has closed its own write
  // end first, or end of file would not arrive.
  do {
    got = ::read(failure[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(failure[0]);
  child_ = pid;
  if (got > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Marks the child as reaped, so that the destructor, run when Launch unwinds, does not signal
    // or wait for this pid again.
    exitStatus_ = ExitStatus{true, 127, 0};
    errno = error;
    Fail("cannot start " + options.argv[0]);
  }
}

// The order matters: the child is killed and reaped, the pump is woken and joined, and only then
// are the descriptors closed that the pump polls and reads. A reaped child is skipped because its
// pid may already belong to another process.
PtySession::~PtySession() {
  if (child_ > 0 && !exitStatus_) {
    ::kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  const char stop = 1;
  (void)!::write(wake_[1], &stop, 1);
  if (pump_.joinable()) pump_.join();
  for (const int fd : {master_, slave_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

// Reads the master until told to stop. A backend in this very process may
// write a whole repaint in one go; reading here keeps it from blocking on a
// full pty buffer.
void PtySession::Pump() {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    // Waits without a timeout on the master and on the wake pipe; a byte in the pipe is how the
    // destructor ends this thread.
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t got = ::read(master_, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    std::string replies;
    {
      std::lock_guard lock(mutex_);
      const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
      const std::size_t before = raw_.size();
      raw_.append(bytes);
      // The emulator takes the bytes before the marker is looked for, so drained_ implies that
      // everything ahead of the marker is on the screen.
      replies = FeedLocked(bytes);  // a marker is an OSC title: the screen ignores it
      if (!drainMarker_.empty()) {
        // The marker may be split over two reads, so the search starts one marker length before
        // the new bytes: with 1000 bytes logged and a 24-byte marker, at 976.
        const std::size_t from = before >= drainMarker_.size() ? before - drainMarker_.size() : 0;
        const std::size_t found = raw_.find(drainMarker_, from);
        if (found != std::string::npos) {
          raw_.erase(found, drainMarker_.size());
          drainMarker_.clear();
          drained_ = true;
        }
      }
      lastOutput_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
    // Sent after the lock is released, as a write to the pty may block and would hold up the
    // threads reading the screen.
    if (!replies.empty()) WriteAll(master_, replies);
  }
  {
    std::lock_guard lock(mutex_);
    // Lets Drain and WaitUntil wake up when no more output can come.
    pumpEnded_ = true;
  }
  changed_.notify_all();
}

// The caller must hold mutex_ and should send the replies after releasing it.
std::string PtySession::FeedLocked(std::string_view bytes) {
  emulator_.Feed(bytes);
  return emulator_.TakeReplies();
}

void PtySession::Type(std::string_view bytes) { WriteAll(master_, bytes); }

void PtySession::MouseButton(int row, int column, int button, bool pressed) {
  std::string report;
  {
    std::lock_guard lock(mutex_);
    emulator_.MouseButton(row, column, button, pressed);
    report = emulator_.TakeReplies();
  }
  if (!report.empty()) WriteAll(master_, report);
}

void PtySession::Click(int row, int column) {
  MouseButton(row, column, 1, true);
  MouseButton(row, column, 1, false);
}

// One press and release per step: 3 sends button 5 three times, -2 sends button 4 twice, and 0
// sends nothing.
void PtySession::Wheel(int steps, int row, int column) {
  for (int i = 0; i < std::abs(steps); ++i) {
    const int button = steps > 0 ? 5 : 4;
    MouseButton(row, column, button, true);
    MouseButton(row, column, button, false);
  }
}

bool PtySession::MouseReporting() const {
  std::lock_guard lock(mutex_);
  return emulator_.MouseReporting();
}

// Leaves raw_ and lastOutput_ alone, so these bytes neither count as output nor break a period of
// quiet.
void PtySession::FeedEmulator(std::string_view bytes) {
  std::string replies;
  {
    std::lock_guard lock(mutex_);
    replies = FeedLocked(bytes);
  }
  changed_.notify_all();
  if (!replies.empty()) WriteAll(master_, replies);
}

void PtySession::SetReading(ScreenReading reading) {
  std::lock_guard lock(mutex_);
  emulator_.SetReading(reading);
}

ScreenSnapshot PtySession::Screen() const {
  std::lock_guard lock(mutex_);
  return emulator_.Screen();
}

std::string PtySession::RawOutput() const {
  std::lock_guard lock(mutex_);
  return raw_;
}

std::size_t PtySession::OutputSize() const {
  std::lock_guard lock(mutex_);
  return raw_.size();
}

std::chrono::steady_clock::time_point PtySession::LastOutputTime() const {
  std::lock_guard lock(mutex_);
  return lastOutput_;
}

int PtySession::BellCount() const {
  std::lock_guard lock(mutex_);
  return emulator_.Bells();
}

std::vector<std::string> PtySession::ScrolledOffLines() const {
  std::lock_guard lock(mutex_);
  return emulator_.ScrolledOffLines();
}

// Tests the condition before the first wait and once more at the deadline, so a screen that is
// already right succeeds even with a zero timeout.
bool PtySession::WaitUntil(const std::function<bool(const ScreenSnapshot&)>& condition, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (condition(emulator_.Screen())) return true;
    const std::size_t seen = raw_.size();
    // Woken by new output; a short period also catches FeedEmulator.
    changed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + milliseconds(50)),
                        [&] { return raw_.size() != seen || pumpEnded_; });
    if (std::chrono::steady_clock::now() >= deadline) {
      return condition(emulator_.Screen());
    }
  }
}

bool PtySession::WaitForRow(int row, std::string_view text, milliseconds timeout) {
  return WaitUntil([&](const ScreenSnapshot& screen) { return screen.RowContains(row, text); }, timeout);
}

// Searches the whole log from the offset on each wake-up, so text split over several reads is
// found. An offset taken from OutputSize before an action limits the match to what came after it.
bool PtySession::WaitForOutput(std::string_view bytes, std::size_t from, milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return raw_.size() >= from && raw_.find(bytes, from) != std::string::npos;
  });
}

bool PtySession::WaitForQuiet(milliseconds quiet, milliseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // Silence before the call does not count. With quiet at 100 ms and one output 40 ms after the
    // call, the wait succeeds at about 140 ms.
    const auto quietSince = std::max(lastOutput_, start);
    if (now - quietSince >= quiet) return true;
    if (now >= deadline) return false;
    changed_.wait_until(lock, std::min(deadline, quietSince + quiet));
  }
}

bool PtySession::Reaped() const { return exitStatus_.has_value(); }

// What the child wrote last may still be on its way through the pty (the
// kernel hands it over asynchronously). A marker written behind it on the
// same terminal comes out after it.
void PtySession::Drain() {
  // A number per drain makes each marker distinct, so one left over from a drain that timed out
  // cannot complete a later one.
  static std::atomic<unsigned> drains{0};
  const std::string marker = "\x1b]2;pty harness drain " + std::to_string(++drains) + "\a";
  {
    std::lock_guard lock(mutex_);
    // Set before the marker is written, or the pump could read it without knowing to look for it.
    drainMarker_ = marker;
    drained_ = false;
  }
  WriteAll(slave_, marker);
  std::unique_lock lock(mutex_);
  // Bounded, so a marker that does not come back delays the caller by five seconds at most.
  changed_.wait_for(lock, milliseconds(5000), [&] { return drained_ || pumpEnded_; });
  drainMarker_.clear();
}

// Polls for the child's end every 2 ms. A timeout returns nothing and leaves the child running, so
// the call can be repeated; once the status is known, later calls skip the loop and return the
// stored value.
std::optional<ExitStatus> PtySession::WaitForExit(milliseconds timeout) {
  if (child_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Reaped()) {
    int status = 0;
    const pid_t got = waitpid(child_, &status, WNOHANG);
    if (got == child_) {
      // Exit code 3 becomes {true, 3, 0}; death by signal 15 becomes {false, -1, 15}.
      exitStatus_ = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status), 0}
                                      : ExitStatus{false, -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
      break;
    }
    if (got < 0 && errno != EINTR) Fail("waitpid");
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(2));
  }
  Drain();
  return exitStatus_;
}

void PtySession::SendSignal(int signal) {
  // Sends nothing after the child is reaped, when its pid may have been given to another process.
  if (child_ > 0 && !Reaped()) ::kill(child_, signal);
}

// The order of the flags, the hex format and the colons must stay as `stty -g` prints them,
// because ProgramRun's tests compare this string with that command's output.
TerminalModes PtySession::Modes() const {
  termios modes{};
  if (tcgetattr(slave_, &modes) != 0) Fail("tcgetattr");
  char text[32];
  std::snprintf(text, sizeof text, "%x:%x:%x:%x", modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag);
  std::string result = text;
  for (const cc_t character : modes.c_cc) {
    std::snprintf(text, sizeof text, ":%x", character);
    result += text;
  }
  return result;
}

std::optional<milliseconds> PtySession::ChildCpuTime() const {
  if (child_ <= 0 || Reaped()) return std::nullopt;
  return ProcessCpuTime(child_);
}

}  // namespace harness
