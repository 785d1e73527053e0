// Waits the other idle check does not reach: appform at an answer of the
// form (empty, and with part of an answer typed), and the reader's viewer
// after lines were scrolled (the terminal then keeps a scroll region). Each
// uses under 1% of a processor over three seconds, spent side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"

namespace {

using namespace std::chrono_literals;
using harness::PtySession;
using harness::ScreenSnapshot;

// Limit handed to each screen wait and quiet wait. A start-up that stalls then fails the test
// after ten seconds instead of hanging it.
constexpr auto kWait = 10s;
// How long the programs are left alone between the two processor readings. The allowance is
// derived from it: 3000 ms / 100 = 30 ms.
constexpr std::chrono::milliseconds kInterval = 3s;

bool AtFormAnswerOne(PtySession& s) {
  if (!s.WaitForRow(1, "Press Enter", kWait)) return false;
  s.Type(harness::keys::Enter);
  // The label alone is not enough. The cursor must also stand at row 2, column 18, so that the
  // program has reached the answer field and is not still painting the form.
  return s.WaitUntil(
      [](const ScreenSnapshot& screen) {
        return screen.RowContains(2, "Alias(s):") && screen.CursorRow() == 2 && screen.CursorColumn() == 18;
      },
      kWait);
}

bool InViewerAfterScrolling(PtySession& s) {
  if (!s.WaitUntil(
          [](const ScreenSnapshot& screen) {
            for (int row = 1; row <= screen.Rows(); ++row) {
              if (screen.RowContains(row, "Get Connected To Kelvo")) return true;
            }
            return false;
          },
          kWait)) {
    return false;
  }
  s.Type(" ");
  if (!s.WaitForRow(19, "Exit To DOS", kWait)) return false;
  s.Type(harness::keys::Enter);
  // The viewer is recognised by the menu's absence: Enter opens the selected item, and row 19 then
  // loses its menu text.
  if (!s.WaitUntil([](const ScreenSnapshot& screen) { return !screen.RowContains(19, "Exit To DOS"); }, kWait)) {
    return false;
  }
  // Row 4 is remembered before scrolling. Three Downs move the text up three rows, so it must turn
  // up in row 1 (4 - 3 = 1), which shows that all three keys were handled.
  const std::string fourth = s.Screen().RowText(4);
  for (int i = 0; i < 3; ++i) s.Type(harness::keys::Down);
  return s.WaitUntil([&fourth](const ScreenSnapshot& screen) { return screen.RowText(1) == fourth; }, kWait);
}

TEST(IdlePrograms, WaitingAtAnAnswerOrInAScrolledViewerUsesNoMeasurableProcessor) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folders.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("idle_programs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Waiter {
    const char* name;
    std::vector<std::string> argv;
    std::string directory;
    std::function<bool(PtySession&)> reachWait;
  };
  // The two appform entries get separate folders, while the reader runs directly in the sample
  // issue's folder.
  const std::vector<Waiter> waiters = {
      {"appform at answer 1", {APPFORM_PATH}, (folder / "empty").string(), AtFormAnswerOne},
      {"appform with part of answer 1 typed", {APPFORM_PATH}, (folder / "typed").string(),
       [](PtySession& s) {
         if (!AtFormAnswerOne(s)) return false;
         s.Type("Wanderer");
         return s.WaitUntil([](const ScreenSnapshot& screen) { return screen.RowContains(2, "Wanderer"); }, kWait);
       }},
      {"kelvo002 in the viewer after three lines down", {KELVO002_PATH}, SAMPLE_ISSUE_DIR, InViewerAfterScrolling},
  };
  std::vector<std::unique_ptr<PtySession>> sessions;
  for (const Waiter& waiter : waiters) {
    ASSERT_TRUE(std::filesystem::exists(waiter.argv[0])) << waiter.argv[0] << " was not built";
    // Does nothing for a folder that already exists, such as the sample issue's.
    std::filesystem::create_directories(waiter.directory);
    harness::LaunchOptions options;
    options.argv = waiter.argv;
    options.workingDirectory = waiter.directory;
    sessions.push_back(PtySession::Launch(options));
    ASSERT_TRUE(waiter.reachWait(*sessions.back())) << waiter.name << " never reached its wait:\n"
                                                    << sessions.back()->Screen().Dump();
  }
  // Output must have stopped for 300 ms before the first reading, so that the cost of starting and
  // drawing is not charged to the wait.
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    ASSERT_TRUE(sessions[i]->WaitForQuiet(300ms, kWait)) << waiters[i].name;
  }
  // Filled in the order of sessions, so index i means the same program in waiters, sessions and
  // before.
  std::vector<std::chrono::milliseconds> before;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const auto cpu = sessions[i]->ChildCpuTime();
    ASSERT_TRUE(cpu.has_value()) << waiters[i].name << " is gone";
    before.push_back(*cpu);
  }
  // One sleep serves all the programs, since each was brought to its wait beforehand.
  std::this_thread::sleep_for(kInterval);
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const auto after = sessions[i]->ChildCpuTime();
    ASSERT_TRUE(after.has_value()) << waiters[i].name << " ended while waiting";
    const auto used = *after - before[i];
    // The bound is strict: 29 ms passes, 30 ms fails.
    EXPECT_LT(used, kInterval / 100) << waiters[i].name << " used " << used.count() << " ms";
    ::testing::Test::RecordProperty("cpu_ms_" + std::to_string(i), static_cast<int>(used.count()));
  }
  // The sessions are destroyed before the folder is removed, because the appform programs have
  // their working directories inside it.
  sessions.clear();
  std::filesystem::remove_all(folder);
}

}  // namespace
