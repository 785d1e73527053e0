// Both programs' command lines end to end: the real binaries in a
// pseudo-terminal. What is asked of the command line alone is answered before
// the terminal is touched: no byte of terminal control, no cursor query, no
// wait for a key, no file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;

// The limit for each wait, not a pause: a wait returns as soon as its condition holds, so only a
// failing run takes this long.
constexpr auto kWait = 10s;
// Used in two ways: as the start of what --help writes to standard output, and as the end of what
// a refused command line writes to standard error.
const std::string kReaderUsage = "Usage: kelvo002 [DIRECTORY]\n       kelvo002 --help | --version\n";
const std::string kAppformUsage = "Usage: appform\n       appform --help | --version\n";

// What the terminal showed, with the line ends the pty's output processing
// added taken out again.
std::string Shown(const PtySession& session) {
  std::string text = session.RawOutput();
  // Only the CR of each pair is erased, and the search starts again from the front, so "a\r\r\n"
  // also comes out as "a\n". A CR with no LF after it stays.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The session is kept beside the exit code so that a test can still read the output and the
// terminal modes after the program has ended.
struct Ended {
  std::unique_ptr<PtySession> session;
  // Stays -1 after a timeout or a death by signal. No test here expects -1, so the caller's own
  // comparison fails too.
  int exitCode = -1;
};

// Runs a program that is expected to end without a key being typed. Standard output goes to a
// file, so whatever the terminal shows came by another way, such as standard error. Problems are
// reported with ADD_FAILURE because gtest's ASSERT macros cannot be used in a function that
// returns a value.
Ended RunToEnd(const harness::ScratchFolder& folder, std::vector<std::string> argv, int rows = 25) {
  harness::LaunchOptions options;
  options.argv = std::move(argv);
  options.workingDirectory = folder.Path().string();
  // The file lies in the program's own working directory. One of the cases below names it as the
  // folder to read and counts on it being there as a plain file.
  options.standardOutputFile = folder.File("stdout");
  options.rows = rows;
  Ended run{PtySession::Launch(options)};
  // Empty when the program was still running at the end of the wait, so it has to be tested before
  // it is dereferenced.
  const auto status = run.session->WaitForExit(kWait);
  if (!status) {
    ADD_FAILURE() << options.argv[0] << " did not end by itself; screen:\n" << run.session->Screen().Dump();
  } else if (!status->exited) {
    ADD_FAILURE() << "killed by signal " << status->signal;
  } else {
    run.exitCode = status->code;
  }
  return run;
}

TEST(CommandLineEndToEnd, HelpVersionAndRefusalsAreAnsweredWithoutTheTerminal) {
  struct Case {
    std::vector<std::string> argv;
    int exitCode;
    std::string standardOutput;  // exactly; for a help, its start
    std::string shown;           // what the terminal shows (standard error)
  };
  // Answers that were asked for exit with 0 and use standard output alone. Refusals exit with 2
  // and use standard error alone.
  const Case cases[] = {
      {{KELVO002_PATH, "--help"}, 0, kReaderUsage, ""},
      {{APPFORM_PATH, "--help"}, 0, kAppformUsage, ""},
      {{KELVO002_PATH, "--version"}, 0, "kelvo002 " KELVO_VERSION "\n", ""},
      {{APPFORM_PATH, "--version"}, 0, "appform " KELVO_VERSION "\n", ""},
      {{KELVO002_PATH, "--verbose"}, 2, "", "kelvo002: unknown option '--verbose'\n" + kReaderUsage},
      {{KELVO002_PATH, "one", "two"}, 2, "", "kelvo002: unexpected argument 'two'\n" + kReaderUsage},
      {{APPFORM_PATH, "Zendrath.app"}, 2, "", "appform: unexpected argument 'Zendrath.app'\n" + kAppformUsage},
      {{APPFORM_PATH, "-x"}, 2, "", "appform: unknown option '-x'\n" + kAppformUsage},
      {{KELVO002_PATH, "no-such-folder"}, 2, "",
       "kelvo002: cannot read the issue in 'no-such-folder': No such file or directory\n"},
      {{KELVO002_PATH, "stdout"}, 2, "", "kelvo002: cannot read the issue in 'stdout': Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    // A new folder for each case, so that the "stdout" read below can only come from this run.
    harness::ScratchFolder folder("command-line");
    const Ended run = RunToEnd(folder, c.argv);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const std::string output = folder.Read("stdout");
    // A help text goes on after its usage lines, so only its start and one line of the option list
    // are compared. All other output has to match to the last byte.
    if (c.argv.back() == "--help") {
      EXPECT_TRUE(output.starts_with(c.standardOutput)) << output;
      EXPECT_NE(output.find("--version  show the version and exit\n"), std::string::npos) << output;
    } else {
      EXPECT_EQ(output, c.standardOutput);
    }
    EXPECT_EQ(Shown(*run.session), c.shown);
    // Cursor queries, colours and mode switches all begin with the escape byte, so its absence
    // rules them all out at once.
    EXPECT_EQ(run.session->RawOutput().find('\x1b'), std::string::npos) << "the terminal was driven";
    EXPECT_EQ(run.session->Modes(), run.session->StartModes());
  }
}

TEST(CommandLineEndToEnd, AHelpThatCannotBeWrittenFailsWithExitCode1) {
  for (const char* program : {KELVO002_PATH, APPFORM_PATH}) {
    SCOPED_TRACE(program);
    harness::ScratchFolder folder("command-line");
    harness::LaunchOptions options;
    options.argv = {program, "--help"};
    // On Linux each write to /dev/full fails with "no space left on device". The program gets exit
    // code 0 wrong here if it ignores the result of its output.
    options.standardOutputFile = "/dev/full";
    auto session = PtySession::Launch(options);
    const auto status = session->WaitForExit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 1) << status->code;
  }
}

TEST(CommandLineEndToEnd, AppformHelpLeavesAnEarlierApplicationFileUntouched) {
  harness::ScratchFolder folder("command-line");
  // CR LF line ends are part of the content, so a rewrite that changed only the line ends would
  // show up in the comparison as well.
  const std::string earlier = "Tavrick\r\nLumox\r\n";
  folder.Write("Zendrath.app", earlier);
  harness::LaunchOptions options;
  options.argv = {APPFORM_PATH, "--help"};
  options.workingDirectory = folder.Path().string();
  // Standard output is not redirected in this test, so the help itself appears in the terminal.
  auto session = PtySession::Launch(options);
  // The Enter a user would type at "Press Enter", were the form to start.
  session->Type(harness::keys::Enter);
  const auto status = session->WaitForExit(kWait);
  ASSERT_TRUE(status) << "appform waited; screen:\n" << session->Screen().Dump();
  EXPECT_TRUE(status->exited && status->code == 0);
  EXPECT_EQ(folder.Read("Zendrath.app"), earlier);
  // Searched for rather than compared whole, since the help continues after the usage lines and
  // the typed Enter may be echoed among them.
  EXPECT_NE(Shown(*session).find(kAppformUsage), std::string::npos);
  EXPECT_EQ(session->RawOutput().find("Press Enter"), std::string::npos);
}

// The articles come from the folder named, relative to the working one, and
// from the working folder when none is named.
TEST(CommandLineEndToEnd, TheReaderShowsTheArticlesOfTheFolderNamed) {
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;
  };
  // In the last case "--" ends the options, so "-issue" is taken as a folder name and not refused
  // as an unknown option.
  const Case cases[] = {
      {{}, "An article of the working folder"},
      {{"issue"}, "An article of the folder named"},
      {{"--", "-issue"}, "An article of the dash folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    harness::ScratchFolder folder("command-line");
    // All three articles exist in every case and differ in their text, so the first line shown
    // tells which folder was read.
    std::filesystem::create_directory(folder.Path() / "issue");
    std::filesystem::create_directory(folder.Path() / "-issue");
    folder.Write("kelvo002.001", "An article of the working folder\r\n");
    folder.Write("issue/kelvo002.001", "An article of the folder named\r\n");
    folder.Write("-issue/kelvo002.001", "An article of the dash folder\r\n");

    harness::LaunchOptions options;
    options.argv = {KELVO002_PATH};
    options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
    options.workingDirectory = folder.Path().string();
    auto session = PtySession::Launch(options);
    // Each key is typed only after the screen it is meant for has appeared: the title, then the
    // menu, then the article.
    ASSERT_TRUE(session->WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait)) << session->Screen().Dump();
    session->Type(" ");
    ASSERT_TRUE(session->WaitForRow(19, "Exit To DOS", kWait)) << session->Screen().Dump();
    session->Type(harness::keys::Enter);
    EXPECT_TRUE(session->WaitForRow(1, c.firstLine, kWait)) << session->Screen().Dump();
  }
}

TEST(CommandLineEndToEnd, ATerminalTooSmallIsRefusedWithTheSizeNeededAndHowToGetIt) {
  // The elements are copied into std::string, so that == below compares the text and + joins it,
  // which plain character pointers would not do.
  for (const std::string program : {"kelvo002", "appform"}) {
    SCOPED_TRACE(program);
    harness::ScratchFolder folder("command-line");
    // 24 rows is one fewer than needed. The exit code is 1 here, unlike the 2 of a bad command
    // line.
    const Ended run = RunToEnd(folder, {std::string(program == "kelvo002" ? KELVO002_PATH : APPFORM_PATH)}, 24);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Shown(*run.session),
              program + ": the terminal is 80 x 24; at least 80 x 25 is needed\n" + program +
                  ": make the window larger, for example with `resize -s 25 80` in xterm or "
                  "`tmux resize-window -x 80 -y 25` in tmux\n");
    // The refusal has to come before the form creates its output file.
    EXPECT_FALSE(std::filesystem::exists(folder.File("Zendrath.app")));
  }
}

}  // namespace
