// Both programs against what real terminals, users and files do to them:
// signals, resizes, a terminal that goes away, hostile article bytes and
// article names that are no regular files. The real binaries run in a
// pseudo-terminal, started as program_run.h says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/model/screen_model.h"
#include "tests/harness/scratch_folder.h"
#include "tests/harness/keys.h"
#include "tests/harness/output_repertoire.h"
#include "tests/harness/program_run.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/screen_comparison.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using harness::ExpectTerminalGivenBack;
using harness::ProgramRun;
using harness::PtySession;
using harness::ScreenSnapshot;

using harness::kWait;
const std::string kFirstTitle = "A Note From The Editor          - Tavrick";

bool AnyRowContains(const ScreenSnapshot& screen, std::string_view text) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.RowContains(row, text)) return true;
  }
  return false;
}

// kelvo002 with the sample issue's articles, or with `firstArticle` as item 1.
struct ReaderDirectory {
  harness::ScratchFolder directory;
  ReaderDirectory() {
    for (const char* name : {"kelvo002.001", "kelvo002.002", "kelvo002.003", "kelvo002.004"}) {
      std::filesystem::copy_file(std::filesystem::path(SAMPLE_ISSUE_DIR) / name, directory.Path() / name);
    }
  }
};

void PassConnectScreen(PtySession& session) {
  ASSERT_TRUE(session.WaitUntil(
      [](const ScreenSnapshot& screen) { return AnyRowContains(screen, "Get Connected To Kelvo Magazine!"); }, kWait))
      << session.Screen().Dump();
  session.Type(" ");
  ASSERT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << session.Screen().Dump();
}

void OpenFirstArticle(PtySession& session) {
  PassConnectScreen(session);
  session.Type(harness::keys::Enter);
  ASSERT_TRUE(session.WaitForRow(24, kFirstTitle, kWait)) << session.Screen().Dump();
  ASSERT_TRUE(session.WaitForQuiet(100ms, kWait));
}

// --- signals ---------------------------------------------------------------
// Every signal at the reader's menu and viewer and at an appform answer:
// signal_table_test.cpp. Here what else a signal must leave behind.

struct EndingSignal {
  int signal;
  bool crash;  // a sanitizer's own handler may turn it into a non-zero exit
};

constexpr EndingSignal kEndingSignals[] = {
    {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGSEGV, true}, {SIGABRT, true},
};

void ExpectEndedBy(PtySession& session, EndingSignal ending) {
  const auto status = session.WaitForExit(kWait);
  ASSERT_TRUE(status) << "still running";
  if (ending.crash && status->exited) {
    EXPECT_NE(status->code, 0);
  } else {
    EXPECT_FALSE(status->exited) << "exit code " << status->code;
    EXPECT_EQ(status->signal, ending.signal);
  }
}

// Answers of 30 characters: seven of them fill one 128-byte block and part
// of the next.
std::vector<std::string> LongAnswers(int count) {
  std::vector<std::string> answers;
  for (int i = 0; i < count; ++i) answers.push_back(std::string(29, static_cast<char>('a' + i)) + "!");
  return answers;
}

TEST(HardeningEndToEnd, AppformEndedBySignalKeepsTheWholeBlocksWritten) {
  for (const EndingSignal ending : kEndingSignals) {
    SCOPED_TRACE(strsignal(ending.signal));
    harness::ScratchFolder directory;
    ProgramRun run(APPFORM_PATH, directory);
    PtySession& session = run.Session();
    ASSERT_TRUE(session.WaitForRow(1, "Press Enter", kWait)) << session.Screen().Dump();
    session.Type(harness::keys::Enter);
    std::string written;
    for (const std::string& answer : LongAnswers(7)) {
      session.Type(answer + "\r");
      written += answer + "\r\n";
    }
    const std::string file = directory.File("Zendrath.app");
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (harness::ReadFile(file).size() < 128 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(harness::ReadFile(file).size(), 128u) << "the first block never reached the file";
    ASSERT_TRUE(session.WaitForQuiet(100ms, kWait));

    session.SendSignal(ending.signal);
    ExpectEndedBy(session, ending);
    ExpectTerminalGivenBack(run);
    const std::string kept = harness::ReadFile(file);
    EXPECT_GE(kept.size(), 128u);
    EXPECT_EQ(kept, written.substr(0, kept.size()));
  }
}

// --- writes that fail -----------------------------------------------------------

// Under `ulimit -f 0` the first write to the file fails: at the answer that
// fills the 128-byte buffer, or at the close when no answer ever did.
TEST(HardeningEndToEnd, AppformUnderAFileSizeLimitEndsWithFailure101) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    const char* report;
  };
  const Case cases[] = {
      {"six answers of 20 characters", std::vector<std::string>(6, std::string(20, 'q')),
       "Runtime error 101 at 0000:01FA."},
      {"23 empty answers", std::vector<std::string>(23, ""), "Runtime error 101 at 0000:05A3."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::ScratchFolder directory;
    harness::ProgramRunOptions limited;
    limited.limits = "ulimit -f 0";
    ProgramRun run(APPFORM_PATH, directory, limited);
    PtySession& session = run.Session();
    ASSERT_TRUE(session.WaitForRow(1, "Press Enter", kWait)) << session.Screen().Dump();
    session.Type(harness::keys::Enter);
    for (const std::string& answer : c.answers) session.Type(answer + "\r");
    const auto status = session.WaitForExit(kWait);
    ASSERT_TRUE(status) << "still running:\n" << session.Screen().Dump();
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    EXPECT_EQ(status->code, 101);
    EXPECT_TRUE(AnyRowContains(session.Screen(), c.report)) << session.Screen().Dump();
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(harness::ReadFile(directory.File("Zendrath.app")), "");
  }
}

// Standard output a pipe that no one reads (`program | true`): the report's
// write fails, and the programs end as they would have after writing it.
TEST(HardeningEndToEnd, AFailureReportToAClosedOutputEndsAsAfterWritingIt) {
  harness::ProgramRunOptions closedOutput;
  closedOutput.standardOutputClosed = true;
  {
    SCOPED_TRACE("kelvo002 without item 1");
    ReaderDirectory reader;
    std::filesystem::remove(reader.directory.File("kelvo002.001"));
    ProgramRun run(KELVO002_PATH, reader.directory, closedOutput);
    PassConnectScreen(run.Session());
    run.Session().Type(harness::keys::Enter);
    const auto status = run.Session().WaitForExit(kWait);
    ASSERT_TRUE(status) << "still running:\n" << run.Session().Screen().Dump();
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(run.Session().Screen().RowContains(24, kFirstTitle)) << "the viewer's frame was shown";
    ExpectTerminalGivenBack(run);
  }
  {
    SCOPED_TRACE("appform with a directory named Zendrath.app");
    harness::ScratchFolder directory;
    std::filesystem::create_directory(directory.File("Zendrath.app"));
    ProgramRun run(APPFORM_PATH, directory, closedOutput);
    ASSERT_TRUE(run.Session().WaitForRow(1, "Press Enter", kWait)) << run.Session().Screen().Dump();
    run.Session().Type(harness::keys::Enter);
    const auto status = run.Session().WaitForExit(kWait);
    ASSERT_TRUE(status) << "still running:\n" << run.Session().Screen().Dump();
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    EXPECT_EQ(status->code, 5);
    ExpectTerminalGivenBack(run);
  }
}

// The pty's size, set from the slave side: the kernel tells the program.
void ResizeTerminal(PtySession& session, int rows, int columns) {
  const int fd = ::open(session.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  EXPECT_EQ(::ioctl(fd, TIOCSWINSZ, &size), 0);
  ::close(fd);
}

TEST(HardeningEndToEnd, AWindowChangeRepaintsWhatTheTerminalLost) {
  ReaderDirectory reader;
  ProgramRun run(KELVO002_PATH, reader.directory);
  PtySession& session = run.Session();
  OpenFirstArticle(session);
  // Two lines down first: the repaint must bring back the page last shown,
  // not the one the viewer opened on.
  const std::string firstPage = session.Screen().Dump();
  session.Type(std::string(harness::keys::Down) + std::string(harness::keys::Down));
  ASSERT_TRUE(session.WaitUntil([&](const ScreenSnapshot& screen) { return screen.Dump() != firstPage; }, kWait));
  ASSERT_TRUE(session.WaitForQuiet(100ms, kWait));
  const std::string shown = session.Screen().Dump();

  session.FeedEmulator("\x1b[H\x1b[2J");  // the terminal forgot its picture
  ASSERT_NE(session.Screen().Dump(), shown);
  session.SendSignal(SIGWINCH);
  EXPECT_TRUE(session.WaitUntil([&](const ScreenSnapshot& screen) { return screen.Dump() == shown; }, kWait))
      << session.Screen().Dump();
  EXPECT_FALSE(session.Screen().CursorVisible());

  session.Type(harness::keys::Esc);
  EXPECT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << "keys still work";
}

TEST(HardeningEndToEnd, ATerminalTooSmallShowsANoticeUntilItIsLargeAgain) {
  ReaderDirectory reader;
  ProgramRun run(KELVO002_PATH, reader.directory);
  PtySession& session = run.Session();
  OpenFirstArticle(session);
  const std::string shown = session.Screen().Dump();
  const std::string modesWhileRunning = session.Modes();

  ResizeTerminal(session, 20, 70);
  EXPECT_TRUE(session.WaitUntil([](const ScreenSnapshot& screen) { return AnyRowContains(screen, "enlarge"); }, kWait))
      << session.Screen().Dump();
  ASSERT_TRUE(session.WaitForQuiet(100ms, kWait));
  EXPECT_EQ(session.Modes(), modesWhileRunning);

  ResizeTerminal(session, 25, 80);
  EXPECT_TRUE(session.WaitUntil([&](const ScreenSnapshot& screen) { return screen.Dump() == shown; }, kWait))
      << session.Screen().Dump();

  session.Type(harness::keys::Esc);
  ASSERT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << session.Screen().Dump();
  session.Type("E");  // Exit To DOS
  const auto status = session.WaitForExit(kWait);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  ExpectTerminalGivenBack(run);
}

// The job-control parent's child: the program itself.
pid_t ProgramUnder(pid_t parent) {
  const std::string children = harness::ReadFile("/proc/" + std::to_string(parent) + "/task/" +
                                             std::to_string(parent) + "/children");
  return static_cast<pid_t>(std::atoi(children.c_str()));
}

char ProcessState(pid_t pid) {
  const std::string stat = harness::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool WaitForState(pid_t pid, char state) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (ProcessState(pid) != state) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(HardeningEndToEnd, AStopGivesTheTerminalBackAndContinuingRepaintsIt) {
  ReaderDirectory reader;
  harness::ProgramRunOptions jobControl;
  jobControl.jobControl = true;
  ProgramRun run(KELVO002_PATH, reader.directory, jobControl);
  PtySession& session = run.Session();
  OpenFirstArticle(session);
  const std::string shown = session.Screen().Dump();
  const std::string modesWhileRunning = session.Modes();
  const pid_t program = ProgramUnder(session.ChildPid());
  ASSERT_GT(program, 0);

  ASSERT_EQ(::kill(program, SIGTSTP), 0);
  ASSERT_TRUE(session.MouseReporting());
  ASSERT_TRUE(WaitForState(program, 'T')) << "never stopped";
  ASSERT_TRUE(session.WaitForQuiet(50ms, kWait));
  EXPECT_EQ(session.Modes(), run.ModesBefore()) << "the shell gets the terminal as it was";
  EXPECT_TRUE(session.Screen().CursorVisible());
  EXPECT_FALSE(session.MouseReporting()) << "the shell gets the mouse back";

  session.FeedEmulator("\x1b[H\x1b[2J$ fg\r\n");  // the shell had the terminal meanwhile
  ASSERT_EQ(::kill(program, SIGCONT), 0);
  EXPECT_TRUE(session.WaitUntil([&](const ScreenSnapshot& screen) { return screen.Dump() == shown; }, kWait))
      << session.Screen().Dump();
  EXPECT_FALSE(session.Screen().CursorVisible());
  EXPECT_EQ(session.Modes(), modesWhileRunning);
  EXPECT_TRUE(session.MouseReporting()) << "the mouse reported again";

  session.Wheel(1, 10, 40);
  EXPECT_TRUE(session.WaitUntil([&](const ScreenSnapshot& screen) { return screen.Dump() != shown; }, kWait))
      << "the wheel works again";
  session.Type(harness::keys::Esc);
  ASSERT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << "keys work again:\n" << session.Screen().Dump();
  session.Type("E");  // Exit To DOS
  const auto status = session.WaitForExit(kWait);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0);
  ExpectTerminalGivenBack(run);
}

// --- a terminal that goes away ------------------------------------------------

// kelvo002 on a pty of the test's own, so that closing the master leaves
// no one holding the terminal. Nothing answers on it: the reader asks the
// terminal nothing.
TEST(HardeningEndToEnd, TheReaderEndsWithinASecondWhenItsTerminalCloses) {
  ReaderDirectory reader;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  const std::string directory = reader.directory.Path().string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int terminal = ::open(slave.c_str(), O_RDWR);
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
    dup2(terminal, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(KELVO002_PATH, KELVO002_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }

  // Read until the connect screen is drawn.
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (output.find("Kelvo") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{master, POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    char bytes[4096];
    const ssize_t got = ::read(master, bytes, sizeof bytes);
    if (got <= 0) break;
    output.append(bytes, static_cast<std::size_t>(got));
  }
  ASSERT_NE(output.find("Kelvo"), std::string::npos) << "the reader never drew";
  EXPECT_NE(output.find("\x1b[?1000h"), std::string::npos) << "the mouse reported when the terminal goes";
  std::this_thread::sleep_for(100ms);  // now waiting for a key

  ::close(master);
  const auto closed = std::chrono::steady_clock::now();
  int status = 0;
  pid_t reaped = 0;
  while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - closed < 3s) {
    std::this_thread::sleep_for(5ms);
  }
  const auto took = std::chrono::steady_clock::now() - closed;
  if (reaped == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_EQ(reaped, child) << "still running 3 s after its terminal closed";
  EXPECT_LT(took, 1s);
}

// --- hostile article bytes ------------------------------------------------------

// Article lines that try to reach the terminal: title and clipboard strings,
// report and attribute requests, clears, mode switches, C1 controls, a bell
// flood, the model's own control codes, and random bytes (all but CR, LF,
// NUL and 26, so that the line structure stays plain).
std::vector<std::string> HostileLines() {
  std::vector<std::string> lines = {
      "Title: \x1b]0;owned title\x07 and \x1b]2;again\x1b\\ end",
      "Clipboard: \x1b]52;c;b3duZWQ=\x07 written?",
      "Reports: \x1b[6n \x1b[c \x1b[>c \x1b[=c \x1b[5n \x1bZ \x05 answerback",
      "Clears: \x1b[2J\x1b[H\x1b[3J\x1b" "c\x1b[K",
      "Modes: \x1b[?1049h \x1b[?1000h \x1b[?25l \x1b[?7h \x1b= \x1b[4h",
      "Strings: \x1bP+q544e\x1b\\ \x1b_app\x1b\\ \x1b^pm\x1b\\",
      "C1 CSI: \x9b" "2J and C1 OSC \x9d" "0;c1 title\x9c and DCS \x90q\x9c",
      "Colours: \x1b[31;1;4;7m bold red \x1b[0m \x1b[38;5;196m",
      std::string(120, '\a'),
      "Controls \t tab \x0b home \x1c right \x1d left \x1e up \x1f down \x0c clear",
  };
  std::string c1;
  for (int code = 128; code <= 159; ++code) c1.push_back(static_cast<char>(code));
  lines.push_back(c1);
  std::mt19937 random(20260402);
  std::uniform_int_distribution<int> length(0, 120);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int line = 0; line < 45; ++line) {
    std::string text;
    for (int i = length(random); i > 0; --i) {
      const int value = byte(random);
      if (value == 10 || value == 13 || value == 26) continue;
      text.push_back(static_cast<char>(value));
    }
    lines.push_back(text);
  }
  return lines;
}

// The screen the viewer's drawing leaves, built on the console's screen
// model by the viewer's own steps: the frame once, then each page's rows
// (80 characters from the first column, blank-padded) and the status area.
class ViewerPicture {
 public:
  explicit ViewerPicture(std::vector<std::string> lines) : lines_(std::move(lines)) {
    model_.SetStartWindow(1, 24);
    model_.SetColours(7, 0);
    model_.ClearWindow();
    StatusArea();
    model_.MoveCursor(1, 1);
    model_.ShowCursor(false);
    model_.SetScrollWindow(1, 25);
  }

  void DrawPage(int topLine, int firstColumn) {
    for (int row = 1; row <= 21; ++row) {
      const std::size_t line = static_cast<std::size_t>(topLine + row - 2);
      std::string text = line < lines_.size() ? lines_[line] : std::string();
      const auto first = static_cast<std::size_t>(firstColumn - 1);
      std::string rowText = first < text.size() ? text.substr(first, 80) : std::string();
      rowText.resize(80, ' ');
      model_.MoveCursor(row, 1);
      model_.WriteText(rowText);
    }
    StatusArea();
    model_.ClearPendingEffects();
  }

  const console::ScreenModel& Model() const { return model_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }

 private:
  void StatusArea() {
    std::string title = kFirstTitle;
    title.resize(50, ' ');
    model_.SetColours(8, 0);
    model_.MoveCursor(22, 1);
    model_.WriteText(std::string(80, '\xC4'));
    model_.SetColours(13, 0);
    model_.MoveCursor(24, 19);
    model_.WriteText(title);
    model_.SetColours(5, 0);
    model_.MoveCursor(25, 19);
    model_.WriteText(std::string(42, '\xC4'));
    model_.SetColours(7, 0);
  }

  std::vector<std::string> lines_;
  console::ScreenModel model_;
};

TEST(HardeningEndToEnd, AHostileArticleReachesTheTerminalOnlyAsGlyphs) {
  const std::vector<std::string> lines = HostileLines();
  ReaderDirectory reader;
  std::string article;
  for (const std::string& line : lines) article += line + "\r\n";
  harness::WriteFile(reader.directory.File("kelvo002.001"), article);

  ProgramRun run(KELVO002_PATH, reader.directory);
  PtySession& session = run.Session();
  OpenFirstArticle(session);

  ViewerPicture picture(lines);
  int topLine = 1;
  int firstColumn = 1;
  picture.DrawPage(topLine, firstColumn);
  auto expectPicture = [&](const char* after) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(session.WaitForQuiet(150ms, kWait));
    const std::string difference = harness::ScreenDifference(session.Screen(), picture.Model());
    EXPECT_EQ(difference, "") << session.Screen().Dump();
  };
  expectPicture("opening");

  // Every page by PgDn, then sideways, then back to the top.
  while (topLine + 21 <= picture.LineCount()) {
    session.Type(harness::keys::PgDn);
    topLine += 21;
    picture.DrawPage(topLine, firstColumn);
    expectPicture("PgDn");
  }
  for (int i = 0; i < 3; ++i) {
    session.Type(harness::keys::Right);
    picture.DrawPage(topLine, ++firstColumn);
    expectPicture("Right");
  }
  session.Type(harness::keys::Home);
  picture.DrawPage(topLine = 1, firstColumn);
  expectPicture("Home");

  session.Type(harness::keys::Esc);
  ASSERT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << session.Screen().Dump();
  session.Type("E");  // Exit To DOS
  const auto status = session.WaitForExit(kWait);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0);

  // Everything the terminal received, start to end, is the writer's own.
  // Its one question, where the cursor is, is the very last bytes, after
  // the mouse reporting is off: the answer ends the mouse's reports.
  const std::string& raw = session.RawOutput();
  const auto foreign = harness::FirstForeignBytes(raw);
  const std::size_t query = raw.find("\x1b[6n");
  ASSERT_NE(query, std::string::npos);
  EXPECT_EQ(raw.substr(query), "\x1b[6n");
  EXPECT_LT(raw.rfind("\x1b[?1000l"), query);
  EXPECT_FALSE(foreign) << *foreign;
  EXPECT_EQ(session.Modes(), run.ModesBefore());
}

// --- article names that are no regular files ------------------------------------

// Item 1 opened while its name is no regular file: the reader ends with a
// run-time failure report, is done after a key, and never hangs.
void ExpectReportForArticle(void (*make)(const std::string& path)) {
  ReaderDirectory reader;
  const std::string article = reader.directory.File("kelvo002.001");
  std::filesystem::remove(article);
  make(article);

  ProgramRun run(KELVO002_PATH, reader.directory);
  PtySession& session = run.Session();
  PassConnectScreen(session);
  session.Type(harness::keys::Enter);
  EXPECT_TRUE(session.WaitUntil(
      [](const ScreenSnapshot& screen) { return AnyRowContains(screen, " at address "); }, 5s))
      << session.Screen().Dump();
  if (AnyRowContains(session.Screen(), "Hit any key")) {
    ASSERT_TRUE(session.WaitForQuiet(500ms, kWait));  // keys typed before the report are dropped
    session.Type(" ");
  }
  const auto status = session.WaitForExit(5s);
  ASSERT_TRUE(status) << "still running:\n" << session.Screen().Dump();
  EXPECT_TRUE(status->exited && status->code == 0);
  EXPECT_EQ(session.Modes(), run.ModesBefore());
}

TEST(HardeningEndToEnd, AnArticleThatIsADirectoryEndsWithAReport) {
  ExpectReportForArticle([](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); });
}

// Either would hang a reader that took them as articles: opening a FIFO
// blocks until a writer comes, and /dev/zero is an endless run of NUL bytes,
// which the line reader would skip for ever.
TEST(HardeningEndToEnd, AnArticleThatIsAFifoOrADeviceEndsWithAReport) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a FIFO with no writer", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"an endless device", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectReportForArticle(c.make);
  }
}

}  // namespace
