#pragma once
// Helpers for the article viewer's tests: numbered article lines, and a
// scripted keyboard that remembers what was on view each time the viewer
// waited for a key. Article files go into a harness::ScratchFolder.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/testing/scripted_terminal.h"
#include "tests/harness/scratch_folder.h"

namespace viewer_test {

// "line 1\r\nline 2\r\n..." with `lineCount` lines and the given line end.
inline std::string NumberedLines(int lineCount, std::string_view lineEnd = "\r\n") {
  std::string text;
  for (int line = 1; line <= lineCount; ++line) {
    text += "line " + std::to_string(line);
    text += lineEnd;
  }
  return text;
}

// What the user saw when the viewer took a key.
struct KeyWait {
  console::ScreenModel shown;
  int presents = 0;  // presents so far: more than at the previous wait = redrawn
};

class WatchingTerminal : public console::testing::ScriptedTerminal {
 public:
  console::TerminalInput Read(std::chrono::milliseconds timeout) override {
    waits_.push_back({Shown(), PresentCount()});
    return ScriptedTerminal::Read(timeout);
  }
  const std::vector<KeyWait>& Waits() const { return waits_; }

 private:
  std::vector<KeyWait> waits_;
};

// Number of file descriptors this process has open.
inline int OpenDescriptorCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace viewer_test
