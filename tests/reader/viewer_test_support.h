#pragma once
// Helpers for the article viewer's tests: article files written into a
// temporary folder, and a scripted keyboard that remembers what was on view
// each time the viewer waited for a key.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/testing/scripted_terminal.h"

namespace viewer_test {

class ArticleFolder {
 public:
  ArticleFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "viewer-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ArticleFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ArticleFolder(const ArticleFolder&) = delete;
  ArticleFolder& operator=(const ArticleFolder&) = delete;

  // Writes `bytes` to a file of that name in the folder; returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string file = (path_ / name).string();
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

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
