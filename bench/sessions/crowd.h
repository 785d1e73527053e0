#pragma once
// Many programs at once, each in a pseudo-terminal of its own, watched by one
// event loop (epoll) on this thread: whatever a program writes is read at
// once and fed into that session's terminal emulator (libvterm, UTF-8, the
// pty's size), whose answers to queries go back as a terminal's would.
//
// Each session is started with a script: steps of "wait until the screen
// shows this, then type that", run by the loop as output arrives, so that a
// thousand sessions find their way to an article side by side. The crowd
// keeps, per session, the bytes read and the time of the last of them, for
// timing a key from its writing to the last byte of the answer.
//
// It owns the ptys and its children; the destructor hangs up every pty,
// waits a moment for the programs to end and kills those that do not.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace bench {

class Crowd;
using Clock = std::chrono::steady_clock;

// Whether session `index` of the crowd shows what a step waits for.
using ScreenTest = std::function<bool(const Crowd&, std::size_t index)>;

struct Step {
  ScreenTest shows;
  std::string thenType;  // may be empty
};

struct Launch {
  std::vector<std::string> argv;  // argv[0]: the program's path
  std::string workingDirectory;
  std::vector<std::string> environment;  // the whole environment, NAME=value
};

class Crowd {
 public:
  explicit Crowd(int rows = 25, int columns = 80);
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // Starts a program as the leader of a new session on a new pty. Throws
  // std::runtime_error when it cannot.
  std::size_t Start(const Launch& launch, std::vector<Step> script);
  std::size_t Size() const { return sessions_.size(); }

  // Runs the loop until every session has run its script; false at the
  // timeout.
  bool RunScripts(std::chrono::milliseconds timeout);
  // Runs the loop for `duration`.
  void Pump(std::chrono::milliseconds duration);
  // Runs the loop until `done` holds; false at the timeout.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  void Type(std::size_t index, std::string_view bytes);
  // The glyphs of a row in UTF-8, every column; 1-based.
  std::string RowText(std::size_t index, int row) const;
  pid_t Pid(std::size_t index) const;
  std::size_t BytesRead(std::size_t index) const;
  Clock::time_point LastOutput(std::size_t index) const;
  // Whether the program has switched the terminal's cursor keys to their
  // application form (ESC [ ? 1 h): they are then sent as ESC O A and so on.
  bool ApplicationCursorKeys(std::size_t index) const;

 private:
  struct Session;
  void Read(Session& session);
  void Advance(std::size_t index);

  int rows_;
  int columns_;
  int epoll_ = -1;
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace bench
