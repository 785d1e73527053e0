#pragma once
// kelvo002 started in a pseudo-terminal for end-to-end tests, and the steps
// every reader test begins with.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/harness/pty_session.h"
#include "tests/harness/scratch_folder.h"

namespace reader_e2e {

inline constexpr std::chrono::seconds kWait{10};

// Starts the reader in `folder` and waits until the connect screen is drawn.
inline std::unique_ptr<harness::PtySession> StartReader(const harness::ScratchFolder& folder,
                                                        const std::string& standardOutputFile = "") {
  harness::LaunchOptions options;
  options.argv = {KELVO002_PATH};
  options.workingDirectory = folder.Path().string();
  options.standardOutputFile = standardOutputFile;
  auto session = harness::PtySession::Launch(options);
  EXPECT_TRUE(session->WaitForRow(13, "Get Connected To Kelvo Magazine!", kWait)) << session->Screen().Dump();
  return session;
}

// Leaves the connect screen with a key and waits for the menu.
inline void OpenMenu(harness::PtySession& session) {
  session.Type(" ");
  EXPECT_TRUE(session.WaitForRow(19, "Exit To DOS", kWait)) << session.Screen().Dump();
}

}  // namespace reader_e2e
