// A program waiting for a key blocks in the kernel: over five seconds it
// uses under 1% of a processor (measured from /proc), whichever wait it is
// in (WaitKey, a PollKey loop, line entry). All programs wait side by side,
// so the five seconds are spent once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

using harness::kWait;
// Time between the two processor readings. The allowance follows from it: 5000 ms / 100 = 50 ms
// for each program.
constexpr std::chrono::milliseconds kInterval = 5s;

// Rows count from 1, so the last one, Rows(), is included. Used where the text's row is not fixed
// by the test.
bool AnyRowContains(const ScreenSnapshot& screen, std::string_view text) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.RowContains(row, text)) return true;
  }
  return false;
}

// One program and the wait to measure it in. argv[0] must be the path of the binary itself, as the
// test looks for that file before launching.
struct Waiter {
  const char* name;
  std::vector<std::string> argv;
  std::string directory;
  // Brings the program into its wait; false when it never got there.
  std::function<bool(PtySession&)> reachWait;
};

bool AtDemoKeyWait(PtySession& s) {
  return s.WaitUntil([](const ScreenSnapshot& screen) { return screen.RowContains(1, "Console demo"); }, kWait);
}

bool AtReaderConnectScreen(PtySession& s) {
  return s.WaitUntil([](const ScreenSnapshot& screen) { return AnyRowContains(screen, "Get Connected To Kelvo"); },
                     kWait);
}

// The reader's helpers build on each other: connect screen, menu, viewer, scrolled viewer. Each
// runs the one before it and passes its failure on, so a key is typed only once the screen that
// expects it is up.
bool AtReaderMenu(PtySession& s) {
  if (!AtReaderConnectScreen(s)) return false;
  s.Type(" ");
  return s.WaitForRow(19, "Exit To DOS", kWait);
}

bool InReaderViewer(PtySession& s) {
  if (!AtReaderMenu(s)) return false;
  s.Type(harness::keys::Enter);
  // There is no viewer text to look for here, so the menu line leaving row 19 is taken as the sign
  // that the viewer has replaced the menu.
  return s.WaitUntil([](const ScreenSnapshot& screen) { return !screen.RowContains(19, "Exit To DOS"); }, kWait);
}

// Three lines down: the terminal keeps a scroll region in force.
bool InReaderViewerAfterScrolling(PtySession& s) {
  if (!InReaderViewer(s)) return false;
  // Taken before the keys are sent. After three Downs the old row 4 must stand in row 1; after
  // only two it would still be in row 2, so the wait cannot end early.
  const std::string fourth = s.Screen().RowText(4);
  for (int i = 0; i < 3; ++i) s.Type(harness::keys::Down);
  return s.WaitUntil([&fourth](const ScreenSnapshot& screen) { return screen.RowText(1) == fourth; }, kWait);
}

bool AtFormAnswerOne(PtySession& s) {
  if (!s.WaitForRow(1, "Press Enter", kWait)) return false;
  s.Type(harness::keys::Enter);
  // Both the label and the cursor position are required: the form may be painted before the cursor
  // settles at the answer field, in row 2, column 18.
  return s.WaitUntil(
      [](const ScreenSnapshot& screen) {
        return screen.RowContains(2, "Alias(s):") && screen.CursorRow() == 2 && screen.CursorColumn() == 18;
      },
      kWait);
}

// appform runs each get a folder of their own for the file they create.
std::vector<Waiter> Waiters(const harness::ScratchFolder& folder) {
  // Creates the subfolder at once and returns its path, so the folder exists before the program is
  // launched in it. Each call needs a different name to keep the runs apart.
  auto own = [&folder](const char* name) {
    std::filesystem::create_directories(folder.Path() / name);
    return (folder.Path() / name).string();
  };
  return {
      {"console_demo waiting for a key", {CONSOLE_DEMO_PATH}, "", AtDemoKeyWait},
      {"console_demo with the reader's settings", {CONSOLE_DEMO_PATH, "--reader"}, "", AtDemoKeyWait},
      {"console_demo in line entry", {CONSOLE_DEMO_PATH}, "",
       [](PtySession& s) {
         // Line entry is reached from the key wait: the demo must be waiting for a key before "r"
         // is typed, and the prompt in row 22 shows that the entry has begun.
         if (!AtDemoKeyWait(s)) return false;
         s.Type("r");
         return s.WaitForRow(22, "line: ", kWait);
       }},
      {"kelvo002 at the connect screen", {KELVO002_PATH}, SAMPLE_ISSUE_DIR, AtReaderConnectScreen},
      {"kelvo002 at the menu", {KELVO002_PATH}, SAMPLE_ISSUE_DIR, AtReaderMenu},
      {"kelvo002 in the article viewer", {KELVO002_PATH}, SAMPLE_ISSUE_DIR, InReaderViewer},
      {"kelvo002 in the viewer after three lines down", {KELVO002_PATH}, SAMPLE_ISSUE_DIR,
       InReaderViewerAfterScrolling},
      {"appform at \"Press Enter\"", {APPFORM_PATH}, own("press-enter"),
       [](PtySession& s) { return s.WaitForRow(1, "Press Enter", kWait); }},
      {"appform at answer 1", {APPFORM_PATH}, own("empty"), AtFormAnswerOne},
      {"appform with part of answer 1 typed", {APPFORM_PATH}, own("typed"),
       [](PtySession& s) {
         if (!AtFormAnswerOne(s)) return false;
         s.Type("Wanderer");
         return s.WaitUntil([](const ScreenSnapshot& screen) { return screen.RowContains(2, "Wanderer"); }, kWait);
       }},
  };
}

TEST(Idle, ProgramsWaitingForAKeyUseNoMeasurableProcessor) {
  struct Running {
    std::string name;
    std::unique_ptr<PtySession> session;
  };
  std::vector<Running> running;
  const harness::ScratchFolder folder{"idle"};
  for (const Waiter& waiter : Waiters(folder)) {
    // A missing binary fails the test but does not end it, so the remaining programs are still
    // measured.
    if (!std::filesystem::exists(waiter.argv[0])) {
      ADD_FAILURE() << waiter.name << ": " << waiter.argv[0] << " was not built";
      continue;
    }
    harness::LaunchOptions options;
    options.argv = waiter.argv;
    options.workingDirectory = waiter.directory;
    auto session = PtySession::Launch(options);
    ASSERT_TRUE(waiter.reachWait(*session)) << waiter.name << " never reached its wait:\n"
                                            << session->Screen().Dump();
    // Only launched programs are added. Later steps therefore index running and take names from
    // it, since its positions can differ from those in the table.
    running.push_back({waiter.name, std::move(session)});
  }
  // Drawing has to be over before the first reading, or its processor time would count as time
  // spent waiting.
  for (auto& [name, session] : running) ASSERT_TRUE(session->WaitForQuiet(300ms, kWait)) << name;

  // Parallel to running: before[i] is the reading for running[i], and nothing is added or removed
  // between the two loops.
  std::vector<std::chrono::milliseconds> before;
  for (auto& [name, session] : running) {
    const auto cpu = session->ChildCpuTime();
    ASSERT_TRUE(cpu.has_value()) << name << " is gone";
    before.push_back(*cpu);
  }
  std::this_thread::sleep_for(kInterval);
  for (std::size_t i = 0; i < running.size(); ++i) {
    const auto after = running[i].session->ChildCpuTime();
    // No reading for a program that had one before the sleep is a failure in itself: it was meant
    // to wait for a key throughout.
    ASSERT_TRUE(after.has_value()) << running[i].name << " ended while waiting";
    const auto used = *after - before[i];
    // Only the difference between the readings counts, so start-up cost does not matter. At 49 ms
    // a program passes, at 50 ms it fails.
    EXPECT_LT(used, kInterval / 100) << running[i].name << " used " << used.count() << " ms";
    ::testing::Test::RecordProperty("cpu_ms_" + std::to_string(i), static_cast<int>(used.count()));
  }
}

}  // namespace
