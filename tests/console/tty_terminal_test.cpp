#include "console/tty/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/break_request.h"
#include "console/program_end.h"

namespace console {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A pseudo-terminal whose far side answers the cursor query as told (and
// whatever else it is told to answer, each once, in the order given) and
// keeps everything the program wrote.
class FakeTerminal {
 public:
  FakeTerminal(int columns, int rows, std::optional<std::string> cursorReply) {
    if (cursorReply) Answer("\x1b[6n", std::move(*cursorReply));
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    EXPECT_EQ(tcgetattr(slave_, &before_), 0);
    reader_ = std::thread([this] { ReadLoop(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  // The first time the program's output holds `trigger`, `reply` is typed.
  void Answer(std::string trigger, std::string reply) {
    std::lock_guard lock(mutex_);
    answers_.push_back({std::move(trigger), std::move(reply)});
  }
  int Slave() const { return slave_; }
  void Type(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void HangUp() {
    stop_ = true;
    reader_.join();
    close(master_);
    master_ = -1;
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits until the program's output contains `text`.
  bool Saw(std::string_view text) {
    for (auto until = Clock::now() + 2s; Clock::now() < until; std::this_thread::sleep_for(2ms)) {
      if (Output().find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool ModesAsBefore() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_lflag == before_.c_lflag &&
           now.c_cflag == before_.c_cflag;
  }
  termios Modes() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }

 private:
  void ReadLoop() {
    while (!stop_) {
      pollfd in = {master_, POLLIN, 0};
      if (poll(&in, 1, 5) <= 0) continue;
      char bytes[4096];
      const ssize_t count = read(master_, bytes, sizeof bytes);
      if (count <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(bytes, static_cast<std::size_t>(count));
      for (auto answer = answers_.begin(); answer != answers_.end();) {
        if (output_.find(answer->first) == std::string::npos) {
          ++answer;
          continue;
        }
        Type(answer->second);
        answer = answers_.erase(answer);
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::vector<std::pair<std::string, std::string>> answers_;  // trigger, reply
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::thread reader_;
};

std::string KeyOf(const TerminalInput& input) {
  if (input.kind == TerminalInput::Kind::None) return "none";
  if (input.kind == TerminalInput::Kind::Break) return "break";
  if (input.kind == TerminalInput::Kind::Pointer) {
    static const char* const kKinds[] = {"press", "release", "up", "down", "left", "right"};
    return std::string(kKinds[static_cast<int>(input.pointer.kind)]) + " " + std::to_string(input.pointer.row) + ";" +
           std::to_string(input.pointer.column);
  }
  std::string text;
  for (char c : input.key) {
    if (!text.empty()) text += '+';
    text += std::to_string(static_cast<unsigned char>(c));
  }
  return text;
}

TEST(TtyTerminal, StartsWhereTheTerminalsCursorIsAndRestoresTheModes) {
  FakeTerminal fake(80, 25, "\x1b[5;10R");
  std::string error;
  {
    std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->start.CursorRow(), 5);
    EXPECT_EQ(opened->start.CursorColumn(), 10);
    const termios raw = fake.Modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_FALSE(fake.ModesAsBefore());

    ScreenModel model = opened->start;
    model.SetColours(14, 1);
    model.WriteText("hello");
    opened->terminal->Present(model);
    ASSERT_TRUE(fake.Saw("hello"));
    opened->terminal->Close(model);
  }
  EXPECT_TRUE(fake.ModesAsBefore());
  EXPECT_TRUE(fake.Saw("\x1b[0m\x1b[?7h\x1b[?25h")) << ::testing::PrintToString(fake.Output());
  const std::string output = fake.Output();
  EXPECT_NE(output.find("\x1b[?7l"), std::string::npos);  // autowrap off while running
  EXPECT_EQ(output.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
}

TEST(TtyTerminal, RefusesATerminalSmallerThanTheScreenBeforeDrawing) {
  struct Case {
    int columns;
    int rows;
    std::string size;
    // The commands that enlarge it, never narrowing a wide one.
    std::string xterm;
    std::string tmux;
  };
  const Case cases[] = {
      {79, 25, "79 x 25", "`resize -s 25 80`", "`tmux resize-window -x 80 -y 25`"},
      {80, 24, "80 x 24", "`resize -s 25 80`", "`tmux resize-window -x 80 -y 25`"},
      {132, 24, "132 x 24", "`resize -s 25 132`", "`tmux resize-window -x 132 -y 25`"},
      {40, 50, "40 x 50", "`resize -s 50 80`", "`tmux resize-window -x 80 -y 50`"},
      {0, 0, "0 x 0", "`resize -s 25 80`", "`tmux resize-window -x 80 -y 25`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    FakeTerminal fake(c.columns, c.rows, "\x1b[1;1R");
    std::string error;
    EXPECT_FALSE(AttachTerminal(fake.Slave(), error));
    EXPECT_TRUE(error.starts_with("the terminal is " + c.size + "; at least 80 x 25 is needed\n")) << error;
    EXPECT_NE(error.find(c.xterm + " in xterm"), std::string::npos) << error;
    EXPECT_NE(error.find(c.tmux + " in tmux"), std::string::npos) << error;
    EXPECT_TRUE(fake.ModesAsBefore());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(fake.Output(), "");
  }
}

TEST(TtyTerminal, MovesEarlierOutputUpWhenTheCursorIsBelowRow25) {
  FakeTerminal fake(80, 40, "\x1b[35;7R");
  std::string error;
  std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(opened->start.CursorRow(), 25);
  EXPECT_EQ(opened->start.CursorColumn(), 7);
  // To the bottom row, ten line feeds there, back to row 25.
  EXPECT_TRUE(fake.Saw("\x1b[40H" + std::string(10, '\n') + "\x1b[25;7H"));
}

TEST(TtyTerminal, WithoutAnAnswerToTheCursorQueryStartsAtTheTopAfterAShortWait) {
  FakeTerminal fake(80, 25, std::nullopt);
  std::string error;
  const auto started = Clock::now();
  std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error);
  ASSERT_TRUE(opened) << error;
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, TtyTerminal::kCursorQueryTimeout - 5ms);
  EXPECT_LT(waited, TtyTerminal::kCursorQueryTimeout + 300ms);
  EXPECT_EQ(opened->start.CursorRow(), 1);
  EXPECT_EQ(opened->start.CursorColumn(), 1);
}

// A program that clears the screen first does not ask: it starts at once,
// even behind a terminal that would never answer, keeps what is typed, and
// paints every cell of its first screen, since it knows none of them.
TEST(TtyTerminal, WithoutNeedOfTheStartCursorNothingIsAskedOrWaitedFor) {
  FakeTerminal fake(80, 25, std::nullopt);
  fake.Type("k");
  std::string error;
  const auto started = Clock::now();
  std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error, {}, StartCursor::NotNeeded);
  ASSERT_TRUE(opened) << error;
  EXPECT_LT(Clock::now() - started, 100ms);
  EXPECT_EQ(opened->start.CursorRow(), 1);
  EXPECT_EQ(opened->start.CursorColumn(), 1);
  EXPECT_EQ(KeyOf(opened->terminal->Read(1s)), "107");

  // Only row 25 is written; the 24 rows above are blanked all the same.
  ScreenModel model = opened->start;
  model.MoveCursor(25, 1);
  model.WriteText("end");
  opened->terminal->Present(model);
  ASSERT_TRUE(fake.Saw("end"));
  opened->terminal->Close(model);
  const std::string output = fake.Output();
  EXPECT_EQ(output.find("\x1b[6n"), std::string::npos) << ::testing::PrintToString(output);
  std::size_t erasedRows = 0;
  for (std::size_t at = output.find("\x1b[K"); at != std::string::npos; at = output.find("\x1b[K", at + 1)) ++erasedRows;
  EXPECT_GE(erasedRows, 24u) << ::testing::PrintToString(output);
}

TEST(TtyTerminal, DeliversKeysAndKeepsThoseTypedDuringTheCursorQuery) {
  FakeTerminal fake(80, 25, "ab\x1b[3;3Rc");
  std::string error;
  std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error);
  ASSERT_TRUE(opened) << error;
  TtyTerminal& terminal = *opened->terminal;
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "97");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "98");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "99");

  fake.Type("\x1b[A\x1c\x03\r");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "0+72");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "break");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "3");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "13");

  // A zero timeout still takes what has already arrived.
  fake.Type("x");
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(KeyOf(terminal.Read(0ms)), "120");
  EXPECT_EQ(KeyOf(terminal.Read(0ms)), "none");

  // A lone Esc is told apart by the pause after it.
  fake.Type("\x1b");
  const auto typed = Clock::now();
  EXPECT_EQ(KeyOf(terminal.Read(TtyTerminal::kForever)), "27");
  EXPECT_GE(Clock::now() - typed, KeyDecoder::kEscapeTimeout - 5ms);
  EXPECT_LT(Clock::now() - typed, 500ms);

  // Nothing typed: the timeout passes, blocked rather than spinning.
  const auto waitStarted = Clock::now();
  const std::clock_t cpuBefore = std::clock();
  EXPECT_EQ(KeyOf(terminal.Read(200ms)), "none");
  EXPECT_GE(Clock::now() - waitStarted, 195ms);
  EXPECT_LT(static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC, 0.05);

  fake.Type("zz");
  std::this_thread::sleep_for(20ms);
  terminal.DiscardTypeAhead();
  EXPECT_EQ(KeyOf(terminal.Read(0ms)), "none");
}

TEST(TtyTerminal, TheBreakByteSetsTheRequestWhenReadAheadOfQueuedKeys) {
  FakeTerminal fake(80, 25, "\x1b[1;1R");
  std::string error;
  std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error);
  ASSERT_TRUE(opened) << error;
  TtyTerminal& terminal = *opened->terminal;
  ClearBreakRequest();

  fake.Type("ab\x1c");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "97");
  EXPECT_TRUE(BreakRequested()) << "set when its byte was read, before the keys ahead of it are taken";
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "98");
  EXPECT_EQ(KeyOf(terminal.Read(1s)), "break") << "and still in its place for the key readers";
  ClearBreakRequest();

  // Asked what has arrived, the terminal reads without waiting; the keys
  // wait in order for later reads.
  fake.Type("c\x1c");
  std::this_thread::sleep_for(20ms);
  terminal.TakeInArrivedInput();
  EXPECT_TRUE(BreakRequested());
  ClearBreakRequest();
  const auto asked = Clock::now();
  terminal.TakeInArrivedInput();
  EXPECT_LT(Clock::now() - asked, 100ms) << "nothing more arrived: no wait";
  EXPECT_FALSE(BreakRequested());
  EXPECT_EQ(KeyOf(terminal.Read(0ms)), "99");
  EXPECT_EQ(KeyOf(terminal.Read(0ms)), "break");
  EXPECT_EQ(KeyOf(terminal.Read(0ms)), "none");
  ClearBreakRequest();
  terminal.Close(opened->start);
}

TEST(TtyTerminal, AnInterruptSignalIsABreak) {
  FakeTerminal fake(80, 25, "\x1b[1;1R");
  std::string error;
  std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error);
  ASSERT_TRUE(opened) << error;
  ClearBreakRequest();
  std::thread interrupter([] {
    std::this_thread::sleep_for(50ms);
    kill(getpid(), SIGINT);
  });
  EXPECT_EQ(KeyOf(opened->terminal->Read(TtyTerminal::kForever)), "break");
  interrupter.join();
  EXPECT_TRUE(BreakRequested());
  ClearBreakRequest();
  opened->terminal->Close(opened->start);
  // Once closed, the handler is gone again.
  struct sigaction now{};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(TtyTerminal, ATerminalThatGoesAwayEndsTheProgram) {
  FakeTerminal fake(80, 25, "\x1b[1;1R");
  std::string error;
  std::optional<OpenedTerminal> opened = AttachTerminal(fake.Slave(), error);
  ASSERT_TRUE(opened) << error;
  fake.HangUp();
  const auto started = Clock::now();
  int exitCode = 0;
  try {
    opened->terminal->Read(TtyTerminal::kForever);
  } catch (const ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  EXPECT_EQ(exitCode, 129);
  EXPECT_LT(Clock::now() - started, 1s);
  opened->terminal->Close(opened->start);  // nothing left to do, and no hang
}

// How often `part` occurs in `text`.
std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1000l\x1b[?1006l";

// A terminal attached to `fake` (asked for pointer input when `pointer`)
// with "hello" on view; `model` is what it shows.
void AttachShowingHello(FakeTerminal& fake, std::optional<OpenedTerminal>& opened, std::optional<ScreenModel>& model,
                        bool pointer = true, const TerminalProfile& profile = {}) {
  std::string error;
  opened = AttachTerminal(fake.Slave(), error, profile, StartCursor::NotNeeded);
  ASSERT_TRUE(opened) << error;
  if (pointer) opened->terminal->TakePointerInput(true);
  model.emplace(opened->start);
  model->WriteText("hello");
  opened->terminal->Present(*model);
  ASSERT_TRUE(fake.Saw("hello"));
}

TEST(TtyTerminal, PointerInputTurnsTheMouseOnWithThePictureReadsItsReportsAndTurnsItOffOnClose) {
  FakeTerminal fake(80, 25, std::nullopt);
  std::optional<OpenedTerminal> opened;
  std::optional<ScreenModel> shown;
  ASSERT_NO_FATAL_FAILURE(AttachShowingHello(fake, opened, shown));
  TtyTerminal& terminal = *opened->terminal;
  const ScreenModel& model = *shown;
  const std::string painted = fake.Output();
  EXPECT_EQ(Count(painted, kMouseOn), 1u);
  EXPECT_LT(painted.find(kMouseOn), painted.find("hello")) << "in the same write, ahead of the picture";

  // Both forms, and a report whose halves come further apart than an Esc
  // waits: pointer events in order with the keys, no key from any report.
  fake.Type("a\x1b[<0;31;16M\x1b[M`*%\x1b[<0;31;16mb");
  fake.Type("\x1b[<65;3");
  std::this_thread::sleep_for(KeyDecoder::kEscapeTimeout * 3);
  fake.Type(";4Mc");
  for (const char* expected : {"97", "press 16;31", "up 5;10", "release 16;31", "98", "down 4;3", "99"}) {
    EXPECT_EQ(KeyOf(terminal.Read(1s)), expected);
  }
  EXPECT_EQ(KeyOf(terminal.Read(50ms)), "none");

  terminal.Close(model);
  ASSERT_TRUE(fake.Saw(kMouseOff));
  const std::string output = fake.Output();
  EXPECT_EQ(Count(output, kMouseOff), 1u) << ::testing::PrintToString(output);
  EXPECT_GT(output.rfind(kMouseOff), output.rfind(kMouseOn));
}

// What a shell reading the terminal in raw mode after the program would get
// within `wait`.
std::string LeftForTheShell(int slave, std::chrono::milliseconds wait) {
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  std::string got;
  pollfd in = {slave, POLLIN, 0};
  while (poll(&in, 1, static_cast<int>(wait.count())) > 0) {
    char bytes[256];
    const ssize_t count = read(slave, bytes, sizeof bytes);
    if (count <= 0) break;
    got.append(bytes, static_cast<std::size_t>(count));
  }
  return got;
}

TEST(TtyTerminal, CloseTakesInTheReportsSentBeforeTheTerminalTurnedTheMouseOff) {
  struct Case {
    const char* what;
    const char* inFlight;  // what the terminal sends on reading "reporting off"
    bool answers;          // whether it answers the cursor query
  };
  const Case cases[] = {
      {"the release of the click that ended the program", "\x1b[<0;40;19m", true},
      {"a wheel turned meanwhile", "\x1b[<65;3;4M\x1b[<65;3;4M", true},
      {"the X10 form's release", "\x1b[M#(3", true},
      {"no answer: nothing waits past the query's time", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTerminal fake(80, 25, std::nullopt);
    std::optional<OpenedTerminal> opened;
    std::optional<ScreenModel> model;
    ASSERT_NO_FATAL_FAILURE(AttachShowingHello(fake, opened, model));
    fake.Answer(std::string(kMouseOff), c.inFlight);
    if (c.answers) fake.Answer("\x1b[6n", "\x1b[25;1R");

    const Clock::time_point closing = Clock::now();
    opened->terminal->Close(*model);
    const auto took = Clock::now() - closing;
    EXPECT_LT(took, TtyTerminal::kCursorQueryTimeout + 300ms);
    if (c.answers) {
      EXPECT_LT(took, TtyTerminal::kCursorQueryTimeout) << "ended by the answer";
    }
    ASSERT_TRUE(fake.Saw(kMouseOff));
    fake.Type("q");
    EXPECT_EQ(LeftForTheShell(fake.Slave(), 200ms), "q");
  }
}

// Whether the kernel lets this process give a terminal typed bytes back
// (TIOCSTI): kernels with dev.tty.legacy_tiocsti=0 refuse it, as they refuse
// it on a terminal not the caller's own to a caller without CAP_SYS_ADMIN.
bool KernelTakesBytesBack() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  const char byte = 'x';
  const bool taken = ioctl(slave, TIOCSTI, &byte) == 0;
  close(slave);
  close(master);
  return taken;
}

TEST(TtyTerminal, CloseLeavesTheShellWhatWasTypedBeforeAndAfterTheAnswer) {
  // The reader ends on "E"; the terminal then gets these, each so long after
  // the reader took the "E" (the answer is the one to the close's cursor
  // query).
  struct Typed {
    std::chrono::milliseconds after;
    std::string bytes;
  };
  struct Case {
    const char* what;
    bool mouse;
    std::vector<Typed> typed;
    std::string shellReads;
    std::string withoutTakingBack;  // where the kernel refuses TIOCSTI
  };
  const std::string answer = "\x1b[25;1R";
  const Case cases[] = {
      {"keys typed before the answer", true, {{100ms, "ls\r"}, {250ms, answer}}, "ls\r", ""},
      {"keys after the answer, in the same read", true, {{100ms, answer + "ls\r"}}, "ls\r", "ls\r"},
      {"keys on both sides of the answer, in their order", true, {{100ms, "l"}, {150ms, answer + "s\r"}}, "ls\r",
       "s\r"},
      {"the reports among them left out", true,
       {{50ms, "l\x1b[<0;40;19m"}, {100ms, "\x1b[As\x1b[M#(3"}, {150ms, "\x1b[<65;3;4M\r"}, {250ms, answer}},
       "l\x1b[As\r", ""},
      // No Enter here: whether the terminal's own CR-to-NL meets it would
      // hang on whether it came before the modes were restored.
      {"the mouse left to the terminal: nothing is asked or read", false, {{100ms, "ls"}}, "ls", "ls"},
  };
  const bool takesBack = KernelTakesBytesBack();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTerminal fake(80, 25, std::nullopt);
    TerminalProfile profile;
    profile.mouseReporting = c.mouse;
    std::optional<OpenedTerminal> opened;
    std::optional<ScreenModel> model;
    ASSERT_NO_FATAL_FAILURE(AttachShowingHello(fake, opened, model, true, profile));

    fake.Type("E");
    ASSERT_EQ(KeyOf(opened->terminal->Read(1s)), "69");
    const Clock::time_point tookE = Clock::now();
    std::thread typist([&] {
      for (const Typed& typed : c.typed) {
        std::this_thread::sleep_until(tookE + typed.after);
        fake.Type(typed.bytes);
      }
    });
    opened->terminal->Close(*model);
    typist.join();
    EXPECT_TRUE(fake.ModesAsBefore());
    EXPECT_EQ(LeftForTheShell(fake.Slave(), 200ms), takesBack ? c.shellReads : c.withoutTakingBack);
  }
  if (!takesBack) {
    GTEST_SKIP() << "the kernel refuses TIOCSTI here (dev.tty.legacy_tiocsti=0, or no CAP_SYS_ADMIN for a terminal "
                    "not this process's own): only checked that the keys after the answer reach the shell";
  }
}

TEST(TtyTerminal, WithoutPointerInputNoMouseModeIsSentAndReportsAreDropped) {
  struct Case {
    const char* what;
    bool asked;
    bool allowed;  // the profile's word (KELVO_MOUSE)
  };
  const Case cases[] = {
      {"not asked for", false, true},
      {"asked for, the mouse left to the terminal", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTerminal fake(80, 25, std::nullopt);
    TerminalProfile profile;
    profile.mouseReporting = c.allowed;
    std::optional<OpenedTerminal> opened;
    std::optional<ScreenModel> model;
    ASSERT_NO_FATAL_FAILURE(AttachShowingHello(fake, opened, model, c.asked, profile));
    fake.Type("\x1b[<0;31;16M\x1b[M ?0k");
    EXPECT_EQ(KeyOf(opened->terminal->Read(1s)), "107");
    EXPECT_EQ(KeyOf(opened->terminal->Read(50ms)), "none");
    opened->terminal->Close(*model);
    ASSERT_TRUE(fake.Saw("\x1b[?7h")) << "the close's restore";
    const std::string output = fake.Output();
    EXPECT_EQ(output.find("\x1b[?100"), std::string::npos) << ::testing::PrintToString(output);
  }
}

TEST(TtyTerminal, AContinueTurnsTheMouseOnAgainWithTheRepaint) {
  FakeTerminal fake(80, 25, std::nullopt);
  std::optional<OpenedTerminal> opened;
  std::optional<ScreenModel> shown;
  ASSERT_NO_FATAL_FAILURE(AttachShowingHello(fake, opened, shown));
  TtyTerminal& terminal = *opened->terminal;
  const ScreenModel& model = *shown;
  const std::size_t before = fake.Output().size();

  ASSERT_EQ(kill(getpid(), SIGCONT), 0);
  EXPECT_EQ(KeyOf(terminal.Read(300ms)), "none");
  ASSERT_TRUE(fake.Saw("hello"));
  const std::string after = fake.Output().substr(before);
  EXPECT_EQ(Count(after, kMouseOn), 1u) << ::testing::PrintToString(after);
  EXPECT_LT(after.find(kMouseOn), after.find("hello")) << "with the repaint";
  terminal.Close(model);
}

}  // namespace
}  // namespace console
