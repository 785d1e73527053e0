#pragma once
// A program run the way a user's shell would run it, for the tests of what
// signals, limits and lost outputs do to the terminal. A shell line changes
// a few modes from the pty's defaults and records them (`stty -g`), so that
// "given back" means "as the program found them", not "as a fresh pty has
// them"; then it becomes the program, or, with `jobControl`, a job-control
// parent that runs it as the terminal's foreground job in a process group of
// its own (so that a stop really stops it, as under an interactive shell)
// and waits through its stops.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"

namespace harness {

struct ProgramRunOptions {
  std::vector<std::string> arguments;
  bool jobControl = false;
  // Shell commands run after the modes are recorded, just before the
  // program starts: `ulimit -f 0`, say.
  std::string limits;
  // Standard output a pipe whose reading end is closed: every write to it
  // fails, as in `program | true`.
  bool standardOutputClosed = false;
};

class ProgramRun {
 public:
  ProgramRun(const std::string& program, const ScratchFolder& directory, const ProgramRunOptions& run = {})
      : modesFile_(directory.File("modes.before")) {
    static const char* const kJobControl =
        "use POSIX; my $pid = fork; if ($pid == 0) { setpgid(0, 0); $SIG{TTOU} = 'IGNORE';"
        " open(my $tty, '+<', '/dev/tty') or die; tcsetpgrp(fileno($tty), getpgrp()); $SIG{TTOU} = 'DEFAULT';"
        " exec @ARGV or die; } setpgid($pid, $pid);"
        " while (waitpid($pid, WUNTRACED) == $pid && WIFSTOPPED(${^CHILD_ERROR_NATIVE})) {} exit 0;";
    static const char* const kClosedOutput =
        "pipe(my $r, my $w) or die; close $r; open(STDOUT, '>&', $w) or die; exec @ARGV or die;";
    LaunchOptions options;
    options.argv = {"/bin/sh", "-c",
                    "ulimit -c 0; stty -ixon -echoctl erase '^H' intr '^X' && stty -g > \"$0\" && " + run.limits +
                        (run.limits.empty() ? "" : " && ") + "exec \"$@\"",
                    modesFile_};
    if (run.standardOutputClosed) options.argv.insert(options.argv.end(), {"/usr/bin/perl", "-e", kClosedOutput});
    if (run.jobControl) options.argv.insert(options.argv.end(), {"/usr/bin/perl", "-e", kJobControl});
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), run.arguments.begin(), run.arguments.end());
    options.workingDirectory = directory.Path().string();
    session_ = PtySession::Launch(options);
  }

  PtySession& Session() { return *session_; }
  // The modes the shell line left, once written.
  std::string ModesBefore() const {
    std::string modes = ReadFile(modesFile_);
    while (!modes.empty() && (modes.back() == '\n' || modes.back() == '\r')) modes.pop_back();
    return modes;
  }

 private:
  std::string modesFile_;
  std::unique_ptr<PtySession> session_;
};

// The terminal after the program: modes as before, the cursor shown, the
// mouse not reported (a click in the shell would print its report), and a
// shell's next output in plain colours, wrapping at the right margin.
inline void ExpectTerminalGivenBack(ProgramRun& run) {
  PtySession& session = run.Session();
  EXPECT_EQ(session.Modes(), run.ModesBefore());
  EXPECT_TRUE(session.Screen().CursorVisible());
  EXPECT_FALSE(session.MouseReporting());
  session.FeedEmulator("\r\n" + std::string(85, 'x'));
  const ScreenSnapshot after = session.Screen();
  ASSERT_GE(after.CursorRow(), 2);
  EXPECT_EQ(after.CursorColumn(), 6) << "no autowrap";
  EXPECT_EQ(after.RowText(after.CursorRow() - 1), std::string(80, 'x'));
  const EmulatedCell& cell = after.At(after.CursorRow(), 1);
  EXPECT_EQ(cell.foreground, 7);
  EXPECT_EQ(cell.background, 0);
  EXPECT_FALSE(cell.blink || cell.bold || cell.reverse || cell.underline);
}

}  // namespace harness
