// terminal_screens PROGRAM FOLDER KEYS...: runs PROGRAM in a pseudo-terminal
// in FOLDER and prints the screens a person sees: the first one, then the
// one after each KEYS argument (bytes as the terminal sends them) is typed.
// The keys must end the program; its exit code comes last. Each screen is
// the harness's dump (25 glyph lines, "--", 25 lines of attributes in hex)
// and a line "cursor ROW COLUMN shown|hidden"; a line "==" ends it.
// The browser tests (tests/web) compare other browser engines' canvas with
// these screens, and read the file the program leaves in FOLDER.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/harness/pty_session.h"
#include "tests/harness/time_limits.h"

namespace {

using namespace std::chrono_literals;

void PrintScreen(const harness::ScreenSnapshot& screen) {
  std::printf("%scursor %d %d %s\n==\n", screen.Dump().c_str(), screen.CursorRow(), screen.CursorColumn(),
              screen.CursorVisible() ? "shown" : "hidden");
}

// Waits for output past byte `from` and then for a pause in it: the screen
// the program drew in answer. An empty string is found at any offset up to
// the output's end, so this waits for at least one byte after `from`.
bool WaitForAnswer(harness::PtySession& session, std::size_t from) {
  return session.WaitForOutput("", from + 1, harness::kWait) && session.WaitForQuiet(300ms, harness::kWait);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: terminal_screens PROGRAM FOLDER KEYS...\n");
    return 2;
  }
  harness::LaunchOptions options;
  options.argv = {std::filesystem::absolute(argv[1]).string()};
  options.workingDirectory = argv[2];
  auto session = harness::PtySession::Launch(options);
  if (!WaitForAnswer(*session, 0)) {
    std::fprintf(stderr, "terminal_screens: %s drew no first screen\n", argv[1]);
    return 1;
  }
  PrintScreen(session->Screen());
  for (int i = 3; i < argc; ++i) {
    const std::size_t before = session->OutputSize();
    session->Type(argv[i]);
    if (!WaitForAnswer(*session, before)) {
      std::fprintf(stderr, "terminal_screens: no answer to keys %d\n%s\n", i - 2, session->Screen().Dump().c_str());
      return 1;
    }
    PrintScreen(session->Screen());
  }
  const auto status = session->WaitForExit(harness::kWait);
  if (!status || !status->exited) {
    std::fprintf(stderr, "terminal_screens: the program did not end\n%s\n", session->Screen().Dump().c_str());
    return 1;
  }
  std::printf("exit %d\n", status->code);
  return 0;
}
