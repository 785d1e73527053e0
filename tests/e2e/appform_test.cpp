// appform end to end: the real program in a pseudo-terminal, run in a
// fresh directory, with what the terminal shows and what "Zendrath.app"
// holds checked afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/scratch_folder.h"
#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

using harness::kWait;

std::string Lines(const std::vector<std::string>& answers) {
  std::string file;
  for (const std::string& answer : answers) file += answer + "\r\n";
  return file;
}

class AppformEndToEnd : public ::testing::Test {
 protected:
  std::unique_ptr<PtySession> Launch(std::vector<std::pair<std::string, std::string>> environment = {},
                                     std::string standardOutputFile = {}) {
    harness::LaunchOptions options;
    options.argv = {APPFORM_PATH};
    options.workingDirectory = directory.Path().string();
    options.environment = std::move(environment);
    options.standardOutputFile = std::move(standardOutputFile);
    return PtySession::Launch(options);
  }
  // Starts the program and gets past "Press Enter" (typing `first` there).
  std::unique_ptr<PtySession> LaunchAtForm(const std::string& first = "") {
    auto session = Launch();
    EXPECT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->Screen().RowText(1);
    session->Type(first);
    session->Type(harness::keys::Enter);
    // The form and the cursor at answer 1 come in one flush; the cursor's
    // move is its end.
    EXPECT_TRUE(session->WaitUntil(
        [](const ScreenSnapshot& screen) {
          return screen.RowContains(2, "Alias(s):") && screen.CursorRow() == 2 && screen.CursorColumn() == 18;
        },
        kWait))
        << "the form never appeared:\n"
        << session->Screen().Dump();
    return session;
  }
  static void Answer(PtySession& session, const std::string& keys) {
    session.Type(keys);
    session.Type(harness::keys::Enter);
  }
  static int ExitCode(PtySession& session) {
    const auto status = session.WaitForExit(kWait);
    if (!status) {
      ADD_FAILURE() << "appform did not end; screen:\n" << session.Screen().Dump();
      return -1;
    }
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    return status->code;
  }
  std::string FilePath() const { return directory.File("Zendrath.app"); }

  harness::ScratchFolder directory;
};

TEST_F(AppformEndToEnd, AFullRunWritesTheByteExactFileAndTheClosingText) {
  const std::vector<std::string> typed = {
      "Zed",       "Zed Zendrath", "01/02/03", "416",      "905", "12 Fern Road", "Toronto", "M5V 2T6",
      "ON",        "33.6k",        "",         "yes",      "Fernhill BBS", "555-0100", "X", "",
      "\xC3\xA9",  // é, typed as UTF-8
      "",          "x",            "",         "",         "",    "  done  ",
  };
  auto session = LaunchAtForm();
  const ScreenSnapshot form = session->Screen();
  EXPECT_EQ(form.At(2, 8).code, 'A');
  EXPECT_EQ(form.Attribute(2, 8), 7);
  EXPECT_EQ(form.Attribute(2, 9), 8);
  EXPECT_EQ(form.Attribute(2, 16), 1);
  EXPECT_EQ(form.Attribute(1, 1), 15);
  EXPECT_EQ(form.Codes(4, 10, 18), "D.O.B.: [  /  /  ]");
  EXPECT_EQ(form.CursorRow(), 2);
  EXPECT_EQ(form.CursorColumn(), 18);

  for (const std::string& answer : typed) Answer(*session, answer);
  EXPECT_EQ(ExitCode(*session), 0);

  std::vector<std::string> stored = typed;
  stored[16] = "\x82";  // é in code page 437
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(stored));

  const ScreenSnapshot screen = session->Screen();
  EXPECT_TRUE(screen.RowText(1).starts_with("Rename ZENDRATH.APP to HANDLE.APP and upload it to   "));
  EXPECT_TRUE(screen.RowText(2).starts_with("555-555-0142   NAME: Zendrath   PW: Wildfern   "));
  EXPECT_TRUE(screen.RowContains(3, "v0.01"));
  EXPECT_EQ(screen.At(1, 1).foreground, 4) << "red";
  EXPECT_EQ(screen.RowText(16), std::string(80, ' ')) << "nothing of the form is left";
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST_F(AppformEndToEnd, TheSettingsComeFromTheEnvironment) {
  auto session = Launch({{"APPFORM_DIAL_NUMBER", "416-555-0199"}, {"APPFORM_UPLOAD_PASSWORD", "Tr33Fern"}});
  ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait));
  for (int i = 0; i < 24; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  EXPECT_TRUE(session->Screen().RowText(2).starts_with("416-555-0199   NAME: Zendrath   PW: Tr33Fern   "));
}

TEST_F(AppformEndToEnd, ASettingOfTheWrongFormIsRefusedBeforeTheTerminalIsTouched) {
  struct Case {
    std::string variable;
    std::string value;
  };
  const Case cases[] = {{"APPFORM_DIAL_NUMBER", "5555550142"}, {"APPFORM_UPLOAD_PASSWORD", "short"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    auto session = Launch({{c.variable, c.value}});
    const int code = ExitCode(*session);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 255);
    const std::string output = session->RawOutput();
    EXPECT_NE(output.find(c.variable), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "no terminal control was sent: " << output;
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
  }
}

TEST_F(AppformEndToEnd, EnterOnEveryAnswerGivesFortySixBytes) {
  auto session = LaunchAtForm();
  for (int i = 0; i < 23; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(std::vector<std::string>(23, "")));
}

TEST_F(AppformEndToEnd, AnAnswerOfOneHundredTwentySixCharactersWrapsOverTheNextLabel) {
  std::string typed;
  for (int i = 0; i < 127; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  auto session = LaunchAtForm();
  session->Type(typed);
  ASSERT_TRUE(session->WaitUntil(
      [&](const ScreenSnapshot& screen) { return screen.Codes(3, 1, 63) == typed.substr(63, 63); }, kWait))
      << session->Screen().Dump();
  session->Type(harness::keys::Enter);
  ASSERT_TRUE(session->WaitUntil(
      [](const ScreenSnapshot& screen) { return screen.CursorRow() == 3 && screen.CursorColumn() == 18; }, kWait));

  const ScreenSnapshot screen = session->Screen();
  EXPECT_EQ(screen.Codes(2, 18, 63), typed.substr(0, 63));
  EXPECT_EQ(screen.Codes(3, 1, 63), typed.substr(63, 63));
  EXPECT_EQ(screen.At(3, 63).foreground, 4);
  EXPECT_EQ(screen.Codes(3, 64, 1), "t") << "the 127th key was ignored";
  EXPECT_EQ(screen.Attribute(3, 64), 8);

  for (int i = 0; i < 22; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  std::vector<std::string> expected(23, "");
  expected[0] = typed.substr(0, 126);
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformEndToEnd, RecallKeysOfTheFirstTwoAnswers) {
  auto session = LaunchAtForm("fern");
  Answer(*session, "f" + harness::keys::Ctrl('F'));  // the "Press Enter" entry comes back
  Answer(*session, harness::keys::Ctrl('F'));        // answer 1 again
  for (int i = 0; i < 21; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  std::vector<std::string> expected(23, "");
  expected[0] = "fern";
  expected[1] = "fern";
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformEndToEnd, CtrlJDoesNotEndAnAnswer) {
  auto session = LaunchAtForm();
  Answer(*session, "a" + harness::keys::Ctrl('J') + "b");
  ASSERT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return screen.CursorRow() == 3; }, kWait))
      << session->Screen().Dump();
  EXPECT_EQ(session->Screen().Codes(2, 18, 3), "ab ") << "nothing echoed for Ctrl+J";
  for (int i = 0; i < 22; ++i) session->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*session), 0);
  std::vector<std::string> expected(23, "");
  expected[0] = "ab";
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformEndToEnd, ASecondRunLeavesOnlyItsOwnAnswers) {
  {
    auto first = LaunchAtForm();
    for (int i = 0; i < 23; ++i) Answer(*first, "the first run's answer " + std::to_string(i));
    ASSERT_EQ(ExitCode(*first), 0);
  }
  auto second = LaunchAtForm();
  Answer(*second, "second");
  for (int i = 0; i < 22; ++i) second->Type(harness::keys::Enter);
  EXPECT_EQ(ExitCode(*second), 0);
  std::vector<std::string> expected(23, "");
  expected[0] = "second";
  EXPECT_EQ(harness::ReadFile(FilePath()), Lines(expected));
}

TEST_F(AppformEndToEnd, AReadOnlyFileStopsTheRunRightAfterTheFormWithItsReport) {
  harness::WriteFile(FilePath(), "old");
  ASSERT_EQ(::chmod(FilePath().c_str(), 0444), 0);
  auto session = Launch();
  ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait));
  session->Type(harness::keys::Enter);  // the entry ends on row 2, the cursor on row 3
  EXPECT_EQ(ExitCode(*session), 5);
  const ScreenSnapshot screen = session->Screen();
  EXPECT_TRUE(screen.RowText(3).starts_with("Runtime error 005 at 0000:00A7.")) << screen.RowText(3);
  EXPECT_TRUE(screen.RowContains(2, "Alias(s):")) << "the form stays on view above the report";
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(harness::ReadFile(FilePath()), "old");
}

// A pseudo-terminal pair of the test's own, for a "Zendrath.app" that is a
// link to its slave side: locked, opening the slave fails; once the master is
// closed, writing to an open slave fails.
class SparePty {
 public:
  explicit SparePty(bool unlocked) : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    EXPECT_GE(master_, 0);
    if (unlocked) {
      EXPECT_EQ(::unlockpt(master_), 0);
    }
    char path[128];
    EXPECT_EQ(::ptsname_r(master_, path, sizeof path), 0);
    slavePath_ = path;
  }
  ~SparePty() { CloseMaster(); }
  SparePty(const SparePty&) = delete;
  SparePty& operator=(const SparePty&) = delete;
  const std::string& SlavePath() const { return slavePath_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_;
  std::string slavePath_;
};

// Lowers the process's open-file limit to its lowest free descriptor: its
// next open finds no descriptor it may use.
void ExhaustOpenFiles(pid_t pid) {
  std::set<int> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    open.insert(std::stoi(entry.path().filename().string()));
  }
  int lowestFree = 0;
  while (open.count(lowestFree) != 0) ++lowestFree;
  rlimit limit{};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0);
  limit.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);
}

// Each failure made real on this machine: the exit code, the report line on
// standard output, and what became of the file.
TEST_F(AppformEndToEnd, FileFailuresEndWithTheirNumberAndReportLine) {
  struct Case {
    const char* what;
    std::function<void(const harness::ScratchFolder&)> prepare;
    std::vector<std::string> answers;
    int exitCode;
    std::string report;
    std::function<void(const harness::ScratchFolder&)> checkFile;
    // The command line (default: appform itself, in the folder).
    std::function<std::vector<std::string>(const harness::ScratchFolder&)> command = {};
    std::function<void(PtySession&)> atPressEnter = {};
    std::function<void(PtySession&)> atForm = {};
  };
  const auto file = [](const harness::ScratchFolder& here) { return here.File("Zendrath.app"); };
  const auto linkTo = [file](const std::string& target) {
    return [file, target](const harness::ScratchFolder& here) { ASSERT_EQ(::symlink(target.c_str(), file(here).c_str()), 0); };
  };
  const auto stillLinkedTo = [file](const std::string& target) {
    return [file, target](const harness::ScratchFolder& here) {
      std::error_code error;
      EXPECT_EQ(std::filesystem::read_symlink(file(here), error), target) << "the link is left as it was";
    };
  };
  const auto holds = [file](const std::string& bytes) {
    return [file, bytes](const harness::ScratchFolder& here) { EXPECT_EQ(harness::ReadFile(file(here)), bytes); };
  };
  const bool root = ::geteuid() == 0;
  SparePty hungUp(true);
  SparePty locked(false);
  const Case cases[] = {
      {"the current folder removed before the start: path not found",
       [](const harness::ScratchFolder& here) { std::filesystem::create_directory(here.File("gone")); }, {}, 3,
       "Runtime error 003 at 0000:00A7.\r\n",
       [](const harness::ScratchFolder& here) { EXPECT_FALSE(std::filesystem::exists(here.File("gone"))); },
       [](const harness::ScratchFolder& here) {
         return std::vector<std::string>{"/bin/sh", "-c", "cd \"$1\" && rmdir \"$1\" && exec \"$0\"", APPFORM_PATH,
                                         here.File("gone")};
       }},
      {"the open-file limit exhausted: too many open files", [](const harness::ScratchFolder&) {}, {}, 4,
       "Runtime error 004 at 0000:00A7.\r\n",
       [file](const harness::ScratchFolder& here) { EXPECT_FALSE(std::filesystem::exists(file(here))); }, {},
       [](PtySession& session) { ExhaustOpenFiles(session.ChildPid()); }},
      {"a read-only file, as an unprivileged user: access denied",
       [file](const harness::ScratchFolder& here) {
         harness::WriteFile(file(here), "old");
         ASSERT_EQ(::chmod(file(here).c_str(), 0444), 0);
         ASSERT_EQ(::chmod(here.Path().c_str(), 0755), 0);  // the folder itself is open to the user
       },
       {}, 5, "Runtime error 005 at 0000:00A7.\r\n", holds("old"),
       [root](const harness::ScratchFolder& here) {
         if (!root) return std::vector<std::string>{APPFORM_PATH};
         // A copy in the open folder: the build tree may be closed to the user.
         const std::string program = here.File("appform");
         std::filesystem::copy_file(APPFORM_PATH, program);
         return std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         "--", program};
       },
       [](PtySession& session) {
         struct stat process {};
         ASSERT_EQ(::stat(("/proc/" + std::to_string(session.ChildPid())).c_str(), &process), 0);
         EXPECT_NE(process.st_uid, 0u) << "appform runs unprivileged";
       }},
      {"a directory of that name: access denied",
       [file](const harness::ScratchFolder& here) { std::filesystem::create_directory(file(here)); }, {}, 5,
       "Runtime error 005 at 0000:00A7.\r\n",
       [file](const harness::ScratchFolder& here) { EXPECT_TRUE(std::filesystem::is_directory(file(here))); }},
      {"full disk, the third answer fills the buffer", linkTo("/dev/full"),
       std::vector<std::string>(3, std::string(60, 'w')), 101, "Runtime error 101 at 0000:0170.\r\n",
       stillLinkedTo("/dev/full")},
      {"full disk, found at the close", linkTo("/dev/full"), std::vector<std::string>(23, "ab"), 101,  // 92 bytes
       "Runtime error 101 at 0000:05A3.\r\n", stillLinkedTo("/dev/full")},
      {"a socket of that name: device not ready",
       [file](const harness::ScratchFolder& here) {
         const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         ASSERT_GE(socket, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(file(here).size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, file(here).c_str());
         EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(socket);
       },
       {}, 152, "Runtime error 152 at 0000:00A7.\r\n",
       [file](const harness::ScratchFolder& here) {
         EXPECT_EQ(std::filesystem::status(file(here)).type(), std::filesystem::file_type::socket);
       }},
      {"a terminal that hangs up once the file is open: write fault", linkTo(hungUp.SlavePath()),
       std::vector<std::string>(3, std::string(60, 'w')), 160, "Runtime error 160 at 0000:0170.\r\n",
       stillLinkedTo(hungUp.SlavePath()), {}, {}, [&hungUp](PtySession&) { hungUp.CloseMaster(); }},
      {"a terminal still locked: the device fails the open, a general failure", linkTo(locked.SlavePath()), {}, 162,
       "Runtime error 162 at 0000:00A7.\r\n", stillLinkedTo(locked.SlavePath())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::ScratchFolder here;
    c.prepare(here);
    const std::string output = here.File("stdout");
    harness::LaunchOptions options;
    options.argv = c.command ? c.command(here) : std::vector<std::string>{APPFORM_PATH};
    options.workingDirectory = here.Path().string();
    options.standardOutputFile = output;
    auto session = PtySession::Launch(options);
    ASSERT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->Screen().Dump();
    if (c.atPressEnter) c.atPressEnter(*session);
    session->Type(harness::keys::Enter);
    if (c.atForm) {
      ASSERT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return screen.CursorColumn() == 18; },
                                     kWait))
          << session->Screen().Dump();
      c.atForm(*session);
    }
    for (const std::string& answer : c.answers) Answer(*session, answer);
    EXPECT_EQ(ExitCode(*session), c.exitCode);
    EXPECT_EQ(harness::ReadFile(output), c.report);
    c.checkFile(here);
  }
}

TEST_F(AppformEndToEnd, ABreakDuringAnswerTenEndsWith255AndKeepsTheWrittenBlocks) {
  struct Case {
    const char* what;
    std::function<void(PtySession&)> breakKey;
  };
  const Case cases[] = {
      {"Ctrl+\\", [](PtySession& session) { session.Type(harness::keys::Break); }},
      {"SIGINT", [](PtySession& session) { session.SendSignal(SIGINT); }},
  };
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back("answer " + std::to_string(i) + " of the form");  // 20 bytes a line
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(FilePath());
    auto session = LaunchAtForm();
    for (const std::string& answer : nine) Answer(*session, answer);
    session->Type("abc");
    ASSERT_TRUE(session->WaitUntil([](const ScreenSnapshot& screen) { return screen.Codes(11, 18, 3) == "abc"; },
                                   kWait))
        << session->Screen().Dump();
    c.breakKey(*session);
    EXPECT_EQ(ExitCode(*session), 255);

    const ScreenSnapshot screen = session->Screen();
    EXPECT_EQ(screen.Codes(11, 18, 5), "abc^C");
    EXPECT_EQ(screen.CursorRow(), 12);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.RowText(12).find("Runtime error"), std::string::npos) << "no failure report";
    // The whole 128-byte block went out while answering; the break writes
    // the rest of the finished answers too.
    const std::string file = harness::ReadFile(FilePath());
    EXPECT_GE(file.size(), 128u);
    EXPECT_EQ(file, Lines(nine));
  }
}

// The break key sets the break request as soon as its byte is read, so keys
// that came in the same read before it are never acted on: the first check
// that follows (after a key line entry took, after a written line) ends the
// run.
TEST_F(AppformEndToEnd, ABreakActsTheMomentItArrivesWhateverWasTypedBeforeIt) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<PtySession>()> reach;
    std::string typed;  // in one write, the break last
    int row, column;
    std::string shown;  // from (row, column): what was echoed, then the mark
    std::string file;
    bool formShown;
  };
  const std::string breakKey(harness::keys::Break);
  const Case cases[] = {
      {"at answer 1, \"abc\" and the break: only \"a\" is taken", [this] { return LaunchAtForm(); },
       "abc" + breakKey, 2, 18, "a^C", "", true},
      {"Enter on answer 23 and the break: the run ends before the answer is written",
       [this] {
         auto session = LaunchAtForm();
         for (int i = 0; i < 22; ++i) session->Type(harness::keys::Enter);
         EXPECT_TRUE(session->WaitUntil(
             [](const ScreenSnapshot& screen) { return screen.CursorRow() == 10 && screen.CursorColumn() == 51; },
             kWait))
             << session->Screen().Dump();
         return session;
       },
       "\r" + breakKey, 11, 1, "^C", Lines(std::vector<std::string>(22, "")), true},
      {"Enter at \"Press Enter\" and the break: the form never comes",
       [this] {
         harness::WriteFile(FilePath(), "kept\r\n");
         auto session = Launch();
         EXPECT_TRUE(session->WaitForRow(1, "Press Enter", kWait)) << session->Screen().Dump();
         return session;
       },
       "\r" + breakKey, 3, 1, "^C", "kept\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(FilePath());
    auto session = c.reach();
    session->Type(c.typed);
    EXPECT_EQ(ExitCode(*session), 255);

    const ScreenSnapshot screen = session->Screen();
    EXPECT_EQ(screen.Codes(c.row, c.column, static_cast<int>(c.shown.size())), c.shown) << screen.Dump();
    EXPECT_EQ(screen.CursorRow(), c.row + 1);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.RowContains(2, "Alias(s):"), c.formShown) << screen.Dump();
    for (int row = 1; row <= 25; ++row) {
      EXPECT_FALSE(screen.RowContains(row, "Rename")) << "no closing text, row " << row;
      EXPECT_FALSE(screen.RowContains(row, "Runtime error")) << "no failure report, row " << row;
    }
    EXPECT_EQ(harness::ReadFile(FilePath()), c.file);
  }
}

}  // namespace
