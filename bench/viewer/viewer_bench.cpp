// Viewer memory and opening speed.
//
// Generates, in a temporary folder, an article of 16384 lines and about
// 3 MiB and an article of one line. Memory: for each article a fresh child
// process runs the viewer and, when it first waits for a key (first page on
// view), reports its resident set (VmRSS) and peak (VmHWM); the figures of
// the two articles are compared. Speed: the time from calling the viewer to
// its first key wait (open, index, first page) is set against the time of
// running `wc -l` on the same file, both the median of several runs in this
// run, with the file in the page cache for both.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"
#include "reader/reader_main_loop.h"
#include "reader/run_time_failure.h"
#include "reader/view_article.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A terminal that shows nothing; its first key read notes the time and the
// memory figures, and answers Esc so the viewer leaves.
class FirstWaitTerminal : public console::Terminal {
 public:
  void Present(const console::ScreenModel&) override {}
  console::TerminalInput Read(std::chrono::milliseconds) override {
    if (!firstWait_) {
      firstWait_ = Clock::now();
      residentKiB_ = StatusFigure("VmRSS:");
      peakKiB_ = StatusFigure("VmHWM:");
    }
    return {console::TerminalInput::Kind::Key, "\x1b"};
  }
  void TakeInArrivedInput() override {}
  void DiscardTypeAhead() override {}
  void Close(const console::ScreenModel&) override {}

  std::optional<Clock::time_point> firstWait_;
  long residentKiB_ = 0;
  long peakKiB_ = 0;

 private:
  static long StatusFigure(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
    }
    return -1;
  }
};

struct FirstPage {
  double seconds = 0;
  long residentKiB = 0;
  long peakKiB = 0;
};

FirstPage ViewOnce(const std::string& file) {
  FirstWaitTerminal terminal;
  console::Console console(terminal, reader::kConsoleSettings);
  const auto start = Clock::now();
  try {
    reader::ViewArticle(console, file, "Benchmark article");
  } catch (const reader::RunTimeFailure& failure) {
    std::fprintf(stderr, "viewer failed with error %d on %s\n", failure.number, file.c_str());
    std::exit(1);
  }
  if (!terminal.firstWait_) {
    std::fprintf(stderr, "viewer never waited for a key\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(*terminal.firstWait_ - start).count(), terminal.residentKiB_,
          terminal.peakKiB_};
}

// Memory figures from a fresh process, so one article's pages do not count
// for the other.
FirstPage ViewInChild(const std::string& file) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const FirstPage page = ViewOnce(file);
    const bool written = ::write(pipeEnds[1], &page, sizeof page) == static_cast<ssize_t>(sizeof page);
    std::_Exit(written ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  FirstPage page;
  const bool read = ::read(pipeEnds[0], &page, sizeof page) == static_cast<ssize_t>(sizeof page);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child viewer failed\n");
    std::exit(1);
  }
  return page;
}

double WordCountOnce(const std::string& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = "wc", option = "-l", path = file;
  char* argv[] = {program.data(), option.data(), path.data(), nullptr};
  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, "wc", &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot run wc\n");
    std::exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const auto end = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
  return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// 16384 CR LF lines of printable text, lengths spread around 190 bytes,
// about 3 MiB in all.
std::string LargeArticle() {
  std::mt19937 random(2);
  std::uniform_int_distribution<int> length(60, 320);
  std::uniform_int_distribution<int> letter(32, 126);
  std::string text;
  text.reserve(3300000);
  for (int line = 0; line < 16384; ++line) {
    const int characters = length(random);
    for (int i = 0; i < characters; ++i) text.push_back(static_cast<char>(letter(random)));
    text += "\r\n";
  }
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  std::string folder = (std::filesystem::temp_directory_path() / "viewer-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  const std::string large = folder + "/kelvo002.001";
  const std::string small = folder + "/kelvo002.002";
  {
    // Freed before the children start, so that it is in neither's figures.
    const std::string largeText = LargeArticle();
    WriteFile(large, largeText);
    std::printf("large article: %zu bytes, 16384 lines; small article: 1 line\n", largeText.size());
  }
  WriteFile(small, "A single line of article text.\r\n");

  const FirstPage smallPage = ViewInChild(small);
  const FirstPage largePage = ViewInChild(large);
  std::printf("memory at the first key wait (KiB): one-line VmRSS %ld VmHWM %ld; large VmRSS %ld VmHWM %ld\n",
              smallPage.residentKiB, smallPage.peakKiB, largePage.residentKiB, largePage.peakKiB);
  std::printf("difference (large - one-line): VmRSS %+ld KiB, VmHWM %+ld KiB\n",
              largePage.residentKiB - smallPage.residentKiB, largePage.peakKiB - smallPage.peakKiB);

  std::vector<double> viewer, wordCount;
  WordCountOnce(large);  // both start with the file in the page cache
  ViewOnce(large);
  for (int run = 0; run < runs; ++run) {
    viewer.push_back(ViewOnce(large).seconds);
    wordCount.push_back(WordCountOnce(large));
  }
  const double viewerMedian = Median(viewer), wordCountMedian = Median(wordCount);
  std::printf("open, index and first page: median %.3f ms over %d runs\n", viewerMedian * 1e3, runs);
  std::printf("wc -l on the same file (process start to exit): median %.3f ms\n", wordCountMedian * 1e3);
  std::printf("ratio viewer / wc -l: %.2f\n", viewerMedian / wordCountMedian);

  std::filesystem::remove_all(folder);
  return 0;
}
