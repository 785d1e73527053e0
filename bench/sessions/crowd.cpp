/*
 * Runs programs on ptys and plays scripted keys to them from one epoll loop. Start spawns a
 * program and registers its pty under the session's index; PumpUntil is the loop itself, and Pump
 * and RunScripts only hand it a condition. For each ready pty the loop calls Read, which drains
 * the output into the emulator, then Advance, which tests the script against the new screen and
 * answers through Type. Screens, byte counts and times therefore change only while the loop runs.
 * Sessions are never removed, so an index stays valid as long as the crowd.
 */
#include "crowd.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "console/cp437.h"
#include "tests/harness/exec_arguments.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

struct Crowd::Session {
  int master = -1;
  pid_t pid = -1;
  VTerm* vterm = nullptr;
  std::vector<Step> script;
  // Index of the step still waited for; equal to script.size() once the script is through.
  std::size_t step = 0;
  std::size_t bytes = 0;
  Clock::time_point lastOutput{};
  bool applicationKeys = false;
  std::string tail;  // the last bytes read, for a mode switch cut in two
  std::string replies;
  bool open = true;
};

Crowd::Crowd(int rows, int columns) : rows_(rows), columns_(columns) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) Fail("epoll_create1");
}

Crowd::~Crowd() {
  for (auto& session : sessions_) {
    if (session->master >= 0) close(session->master);  // a hang-up for the program
  }
  // One deadline for the whole crowd, set after every pty is hung up, so the programs end side by
  // side: a thousand stubborn ones cost about 3 s, not 3 s each. Past it, a session still gets one
  // waitpid, and only a program still running is killed.
  const auto until = Clock::now() + 3s;
  for (auto& session : sessions_) {
    int status = 0;
    while (waitpid(session->pid, &status, WNOHANG) == 0) {
      if (Clock::now() >= until) {
        kill(session->pid, SIGKILL);
        waitpid(session->pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
    vterm_free(session->vterm);
  }
  close(epoll_);
}

std::size_t Crowd::Start(const Launch& launch, std::vector<Step> script) {
  auto session = std::make_unique<Session>();
  // Close-on-exec keeps this master out of programs started later; a copy held there would keep
  // the pty open after the destructor closes ours, and no hang-up would come.
  session->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (session->master < 0) Fail("posix_openpt");
  if (grantpt(session->master) != 0 || unlockpt(session->master) != 0) Fail("grantpt/unlockpt");
  char slave[128];
  if (ptsname_r(session->master, slave, sizeof slave) != 0) Fail("ptsname_r");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // Set before the spawn, so that the program finds the right size at its first look.
  if (ioctl(session->master, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
  // Read goes on until EAGAIN; on a blocking descriptor it would stall the loop for every session.
  fcntl(session->master, F_SETFL, fcntl(session->master, F_GETFL) | O_NONBLOCK);

  // A new session whose first terminal, the pty, becomes its controlling
  // one; signals as the defaults, none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slave, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  if (!launch.workingDirectory.empty()) {
    // The exec comes after the file actions, so a relative argv[0] is looked up from this
    // directory.
    posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory.c_str());
  }
  // Copies, because the launch is const and exec takes pointers to mutable characters; they must
  // outlive the posix_spawn call.
  std::vector<std::string> argvStrings = launch.argv;
  std::vector<std::string> envStrings = launch.environment;
  std::vector<char*> argv = harness::ExecArguments(argvStrings);
  std::vector<char*> envp = harness::ExecArguments(envStrings);
  const int spawned = posix_spawn(&session->pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    // posix_spawn returns its error number, while Fail reads errno.
    errno = spawned;
    close(session->master);
    Fail("cannot start " + launch.argv[0]);
  }

  session->vterm = vterm_new(rows_, columns_);
  vterm_set_utf8(session->vterm, 1);
  // The emulator keeps this pointer for its callback. It stays good when the unique_ptr moves into
  // sessions_, since the Session itself does not move.
  Session* raw = session.get();
  vterm_output_set_callback(
      session->vterm,
      [](const char* bytes, std::size_t length, void* user) { static_cast<Session*>(user)->replies.append(bytes, length); },
      raw);
  vterm_screen_reset(vterm_obtain_screen(session->vterm), 1);
  session->script = std::move(script);
  session->lastOutput = Clock::now();

  // The position the session is about to take in sessions_; PumpUntil gets it back from the event
  // to find the session.
  const std::size_t index = sessions_.size();
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = index;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, session->master, &event) != 0) Fail("epoll_ctl");
  sessions_.push_back(std::move(session));
  return index;
}

void Crowd::Read(Session& session) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(session.master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        // The program is gone (EIO once no one holds the slave).
        epoll_ctl(epoll_, EPOLL_CTL_DEL, session.master, nullptr);
        session.open = false;
      }
      return;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(got));
    session.bytes += bytes.size();
    session.lastOutput = Clock::now();
    vterm_input_write(session.vterm, bytes.data(), bytes.size());
    // The switches are five bytes long, so four bytes are carried over: "ESC [ ? 1" at the end of
    // one read and "h" at the start of the next still match, yet a whole switch never fits in the
    // tail to be counted twice. When one read holds both switches, the later one decides.
    std::string seen = session.tail + std::string(bytes);
    const std::size_t on = seen.rfind("\x1b[?1h");
    const std::size_t off = seen.rfind("\x1b[?1l");
    if (on != std::string::npos && (off == std::string::npos || off < on)) session.applicationKeys = true;
    if (off != std::string::npos && (on == std::string::npos || on < off)) session.applicationKeys = false;
    session.tail = seen.substr(seen.size() > 4 ? seen.size() - 4 : 0);
    if (!session.replies.empty()) {
      const std::string replies = std::move(session.replies);
      session.replies.clear();
      (void)!::write(session.master, replies.data(), replies.size());
    }
  }
}

void Crowd::Advance(std::size_t index) {
  Session& session = *sessions_[index];
  // Several steps may pass on one screen, as no new output is needed between them. The step is
  // counted before its keys are typed.
  while (session.step < session.script.size() && session.script[session.step].shows(*this, index)) {
    const std::string& keys = session.script[session.step].thenType;
    ++session.step;
    if (!keys.empty()) Type(index, keys);
  }
}

void Crowd::Pump(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

bool Crowd::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  epoll_event events[256];
  for (;;) {
    // Tested before the clock, so a condition that already holds succeeds even with a timeout of
    // zero.
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    // Waits 50 ms at most, so that a condition that depends on time passing, such as the quiet
    // window in TimeDown, is tested again though no output arrives.
    const int ready = epoll_wait(epoll_, events, 256, static_cast<int>(std::min<long long>(left, 50)));
    if (ready < 0 && errno != EINTR) Fail("epoll_wait");
    for (int i = 0; i < ready; ++i) {
      const std::size_t index = events[i].data.u64;
      Read(*sessions_[index]);
      Advance(index);
    }
  }
}

bool Crowd::RunScripts(std::chrono::milliseconds timeout) {
  // A screen that already shows what its step waits for may bring no further output, and the loop
  // advances a session only after output.
  for (std::size_t index = 0; index < sessions_.size(); ++index) Advance(index);
  // Steps only go up, so a session found through is not looked at again.
  std::size_t waiting = 0;  // the first session not known to be through
  return PumpUntil(
      [&] {
        while (waiting < sessions_.size() && sessions_[waiting]->step == sessions_[waiting]->script.size()) ++waiting;
        return waiting == sessions_.size();
      },
      timeout);
}

void Crowd::Type(std::size_t index, std::string_view bytes) {
  Session& session = *sessions_[index];
  while (!bytes.empty()) {
    const ssize_t written = ::write(session.master, bytes.data(), bytes.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written < 0) Fail("write to pty");
    // A pty may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string Crowd::RowText(std::size_t index, int row) const {
  const VTermScreen* screen = vterm_obtain_screen(sessions_[index]->vterm);
  std::string text;
  VTermScreenCell cell{};
  for (int column = 0; column < columns_; ++column) {
    vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
    // A cell never written holds 0 and becomes a space, which keeps blank columns in the text.
    console::AppendUtf8(cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]), text);
  }
  return text;
}

pid_t Crowd::Pid(std::size_t index) const { return sessions_[index]->pid; }
std::size_t Crowd::BytesRead(std::size_t index) const { return sessions_[index]->bytes; }
Clock::time_point Crowd::LastOutput(std::size_t index) const { return sessions_[index]->lastOutput; }
bool Crowd::ApplicationCursorKeys(std::size_t index) const { return sessions_[index]->applicationKeys; }

}  // namespace bench
