// terminal_appform_run APPFORM FOLDER [--then-break TEXT] LINE...: runs the
// terminal appform in a pseudo-terminal in FOLDER and types each LINE (UTF-8)
// followed by Enter, the first at "Press Enter", and then, when asked, TEXT
// and the break key once the program has taken the rest; waits for the end
// and prints the exit code.
// The browser tests (tests/web) compare the web page's download with the
// "Zendrath.app" it leaves in FOLDER.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/harness/keys.h"
#include "tests/harness/pty_session.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc < 3) {
    std::fprintf(stderr, "usage: terminal_appform_run APPFORM FOLDER LINE...\n");
    return 2;
  }
  harness::LaunchOptions options;
  options.argv = {std::filesystem::absolute(argv[1]).string()};
  options.workingDirectory = argv[2];
  auto session = harness::PtySession::Launch(options);
  if (!session->WaitForRow(1, "Press Enter", 10s)) {
    std::fprintf(stderr, "terminal_appform_run: no \"Press Enter\"\n");
    return 1;
  }
  int first = 3;
  const char* thenBreak = nullptr;
  if (argc > 4 && std::string(argv[3]) == "--then-break") {
    thenBreak = argv[4];
    first = 5;
  }
  for (int i = first; i < argc; ++i) {
    session->Type(argv[i]);
    session->Type(harness::keys::Enter);
  }
  if (thenBreak != nullptr) {
    // The break acts the moment it arrives and drops the keys still waiting,
    // so the lines before it are let in first, as a person typing would.
    session->WaitForQuiet(200ms, 10s);
    session->Type(thenBreak);
    session->WaitForQuiet(200ms, 10s);
    session->Type(harness::keys::Break);
  }
  const auto status = session->WaitForExit(20s);
  if (!status || !status->exited) {
    std::fprintf(stderr, "terminal_appform_run: appform did not end\n%s\n", session->Screen().Dump().c_str());
    return 1;
  }
  std::printf("%d\n", status->code);
  return 0;
}
