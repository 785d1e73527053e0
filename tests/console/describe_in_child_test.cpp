// Reading the terminal's description in a child process: the same answer
// as reading it here, read there indeed, whole however long, and read here
// after all when the child gives nothing back.
#include "console/tty/describe_in_child.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/testing/environment_table.h"
#include "console/tty/signals.h"

namespace console {
namespace {

using testing::EnvironmentOf;

// No child of this process is left, running or unreaped.
void ExpectNoChildLeft() {
  // Cleared first, so that an ECHILD left over from an earlier call can't satisfy the check below.
  errno = 0;
  // With WNOHANG, waitpid gives 0 while a child still runs and its pid if it has ended but was not
  // reaped. Only with no child at all does it give -1 and ECHILD.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(DescribeInChild, GivesWhatReadingHereGives) {
  const std::vector<std::map<std::string, std::string>> environments = {
      {{"TERM", "xterm-256color"}},
      {{"TERM", "linux"}, {"COLORTERM", "truecolor"}},
      {{"TERM", "xterm"}, {"LC_ALL", "xx_NO.ISO-8859-15"}},
      {{"TERM", "no-such-terminal"}},
      {{"TERM", "dumb"}},  // refused
      {},
  };
  for (const auto& variables : environments) {
    const EnvironmentLookup lookup = EnvironmentOf(variables);
    DisplaySettings settings;
    const TerminalDescription here = DescribeTerminal(settings, lookup);
    EXPECT_EQ(DescribeInChild([&] { return DescribeTerminal(settings, lookup); }), here)
        << ::testing::PrintToString(variables);
  }
  ExpectNoChildLeft();
}

// The callback reports the pid of whichever process runs it, so a reading that fell back to this
// process would return the parent's own number and fail.
TEST(DescribeInChild, ReadsInAnotherProcess) {
  const pid_t here = getpid();
  const TerminalDescription described =
      DescribeInChild([] { return TerminalDescription(std::to_string(getpid())); });
  ASSERT_TRUE(std::holds_alternative<std::string>(described));
  EXPECT_NE(std::get<std::string>(described), std::to_string(here));
  ExpectNoChildLeft();
}

TEST(DescribeInChild, ADescriptionLargerThanAPipeHoldsComesBackWhole) {
  TerminalProfile profile;
  // On Linux a pipe holds 65,536 bytes by default, so a child sending 300,000 blocks until the
  // parent reads. A parent that waited for the child's exit before reading would hang here.
  profile.characters = {CharacterSetKind::Other, std::string(300'000, 'L')};
  EXPECT_EQ(DescribeInChild([&] { return TerminalDescription(profile); }), TerminalDescription(profile));
  ExpectNoChildLeft();
}

TEST(DescribeInChild, AChildThatGivesNothingBackLeavesTheReadingToThisProcess) {
  const pid_t here = getpid();
  const TerminalDescription inParent(std::string("read here"));
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
      {"dies", [] { _exit(3); }},
      {"is killed", [] { std::abort(); }},
      {"throws", [] { throw std::runtime_error("no memory"); }},
  };
  for (const auto& [what, fail] : failures) {
    const TerminalDescription described = DescribeInChild([&] {
      // The callback runs first in the child, where the pids differ and it fails, then again in
      // the parent, where it must return normally. Without this guard, _exit(3) would end the
      // whole test program.
      if (getpid() != here) fail();
      return inParent;
    });
    EXPECT_EQ(described, inParent) << "a child that " << what;
  }
  ExpectNoChildLeft();
}

// The programs ignore SIGPIPE and SIGXFSZ; the child gets them back.
TEST(DescribeInChild, TheChildHasTheWriteSignalsAtTheirDefaults) {
  const auto dispositions = [] {
    std::string seen;
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
      struct sigaction now {};
      // A null new action makes this a query: it reads the disposition without changing it.
      sigaction(signal, nullptr, &now);
      seen += now.sa_handler == SIG_DFL ? "default " : now.sa_handler == SIG_IGN ? "ignored " : "handled ";
    }
    return seen;
  };
  // Must be set up before the child starts, since a child inherits ignored signals. The expected
  // defaults then show a real reset, and a fallback reading here would give "ignored ignored "
  // instead.
  const WriteSignalsIgnored ignored;
  EXPECT_EQ(DescribeInChild([&] { return TerminalDescription(dispositions()); }),
            TerminalDescription(std::string("default default ")));
  EXPECT_EQ(dispositions(), "ignored ignored ") << "here they stay ignored";
  ExpectNoChildLeft();
}

}  // namespace
}  // namespace console
