// Every signal of the terminal backend's table (console/tty/signals.h) sent
// to the real programs at three places: the reader's menu, the reader's
// viewer, appform in the middle of an answer. One test per signal and place,
// so that they run side by side. A signal that ends a program ends it by
// that very signal, the terminal given back; any other leaves it running,
// and it ends as usual afterwards, the terminal given back as well. (The
// signals that cannot be caught are not sent.)
#include <gtest/gtest.h>
#include <string.h>

#include <csignal>
#include <string>
#include <vector>

#include "console/tty/signals.h"
#include "tests/harness/keys.h"
#include "tests/harness/program_run.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using console::SignalCourse;
using harness::kWait;
using harness::ProgramRun;
using harness::PtySession;
using harness::ScreenSnapshot;

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own handlers take over these and end the process
// with an exit code of their own, once ours has given the terminal back.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
bool SanitizerMayTakeOver(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE; }

enum class Place { ReaderMenu, ReaderViewer, AppformAnswer };

struct SignalCase {
  Place place;
  int signal;
};

std::vector<SignalCase> EverySignalAtEveryPlace() {
  std::vector<SignalCase> cases;
  for (const Place place : {Place::ReaderMenu, Place::ReaderViewer, Place::AppformAnswer}) {
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
      if (console::CourseOf(signal) != SignalCourse::CannotBeCaught) cases.push_back({place, signal});
    }
  }
  return cases;
}

std::string SignalName(int signal) {
  if (signal == SIGRTMIN) return "SIGRTMIN";
  if (signal > SIGRTMIN) return "SIGRTMIN_plus_" + std::to_string(signal - SIGRTMIN);
  if (const char* name = sigabbrev_np(signal)) return std::string("SIG") + name;
  return "signal_" + std::to_string(signal);
}

std::string CaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  static constexpr const char* kPlaces[] = {"AtTheReadersMenu", "InTheReadersViewer", "AtAnAppformAnswer"};
  return std::string(kPlaces[static_cast<int>(info.param.place)]) + "_" + SignalName(info.param.signal);
}

void ReachPlace(PtySession& session, Place place) {
  if (place == Place::AppformAnswer) {
    ASSERT_TRUE(session.WaitForRow(1, "Press Enter", kWait)) << session.Screen().Dump();
    session.Type(harness::keys::Enter);
    session.Type("abc");
    ASSERT_TRUE(session.WaitUntil([](const ScreenSnapshot& screen) { return screen.Codes(2, 18, 3) == "abc"; }, kWait))
        << session.Screen().Dump();
    return;
  }
  ASSERT_TRUE(session.WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait)) << session.Screen().Dump();
  session.Type(" ");
  ASSERT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << session.Screen().Dump();
  if (place == Place::ReaderViewer) {
    session.Type(harness::keys::Enter);
    ASSERT_TRUE(session.WaitForRow(24, "A Note From The Editor", kWait)) << session.Screen().Dump();
  }
  ASSERT_TRUE(session.WaitForQuiet(50ms, kWait));
}

// The program's usual way out from `place`; its exit code.
int EndAsUsual(PtySession& session, Place place) {
  switch (place) {
    case Place::ReaderViewer:
      session.Type(harness::keys::Esc);
      EXPECT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << "keys still work:\n" << session.Screen().Dump();
      [[fallthrough]];
    case Place::ReaderMenu:
      session.Type("E");  // Exit To DOS
      return 0;
    case Place::AppformAnswer:
      for (int answer = 1; answer <= 23; ++answer) session.Type(harness::keys::Enter);
      return 0;
  }
  return -1;
}

class SignalTable : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTable, LeavesTheTerminalAsTheProgramFoundIt) {
  const auto [place, signal] = GetParam();
  const SignalCourse course = console::CourseOf(signal);
  harness::ScratchFolder directory;
  const bool reader = place != Place::AppformAnswer;
  harness::ProgramRunOptions options;
  if (reader) options.arguments = {SAMPLE_ISSUE_DIR};
  ProgramRun run(reader ? KELVO002_PATH : APPFORM_PATH, directory, options);
  PtySession& session = run.Session();
  ReachPlace(session, place);
  if (HasFatalFailure()) return;
  ASSERT_NE(session.Modes(), run.ModesBefore()) << "raw mode while running";
  EXPECT_EQ(session.MouseReporting(), reader) << "the reader reports the mouse, appform leaves it alone";

  session.SendSignal(signal);
  if (course == SignalCourse::EndsAfterGivingBack) {
    const auto status = session.WaitForExit(kWait);
    ASSERT_TRUE(status) << "still running";
    if (kSanitized && SanitizerMayTakeOver(signal) && status->exited) {
      EXPECT_NE(status->code, 0);
    } else {
      EXPECT_FALSE(status->exited) << "exit code " << status->code;
      EXPECT_EQ(status->signal, signal);
    }
  } else {
    // Handled, ignored or dropped: the program is still there for keys.
    ASSERT_TRUE(session.WaitForQuiet(50ms, kWait));
    const bool appformBreak = course == SignalCourse::Break && place == Place::AppformAnswer;
    const int expected = appformBreak ? 255 : EndAsUsual(session, place);
    const auto status = session.WaitForExit(kWait);
    ASSERT_TRUE(status) << "still running:\n" << session.Screen().Dump();
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    EXPECT_EQ(status->code, expected);
    if (appformBreak) {
      EXPECT_EQ(session.Screen().Codes(2, 18, 5), "abc^C");
    }
  }
  harness::ExpectTerminalGivenBack(run);
}

INSTANTIATE_TEST_SUITE_P(EverySignal, SignalTable, ::testing::ValuesIn(EverySignalAtEveryPlace()), CaseName);

}  // namespace
