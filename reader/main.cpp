// kelvo002: the magazine reader. The articles are the files kelvo002.001 to
// kelvo002.004 in the folder named on the command line, or in the current
// one. The command line is read first; then the terminal is opened.
// Exit codes: 0 after "Exit To DOS" and after a failure report, 1 without a
// usable terminal, 2 for a command line, display setting or folder it
// cannot use, 129 when the terminal goes away; a signal that ends it ends it
// by that signal, once the terminal is restored (console/tty/signals.h).
// The connect screen clears the screen before anything is drawn, so the
// terminal is not asked where its cursor stands: one round trip less on
// every connection, and no wait behind a terminal that never answers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line/command_line.h"
#include "console/console.h"
#include "console/program_end.h"
#include "console/tty/signals.h"
#include "console/tty/tty_terminal.h"
#include "reader/console_faults.h"
#include "reader/issue_directory.h"
#include "reader/reader_main_loop.h"
#include "reader/report_run_time_failure.h"
#include "reader/run_time_failure.h"

namespace {

constexpr command_line::ProgramUsage kUsage{
    "kelvo002", "DIRECTORY",
    "Reads Kelvo Magazine issue 002: a connect screen, a menu of four articles\n"
    "and a full-screen viewer. The articles are the files kelvo002.001 to\n"
    "kelvo002.004 in DIRECTORY (default: the current directory). The sample\n"
    "issue is in " KELVO_SAMPLE_ISSUE_DIR ".\n"
    "Needs a terminal of at least 80 x 25. Keys and exit codes: man kelvo002.\n"};

}  // namespace

int main(int argc, char** argv) {
  const command_line::Request request =
      command_line::ReadCommandLine(kUsage, std::vector<std::string_view>(argv + 1, argv + argc));
  if (request.asked != command_line::Asked::Run) return command_line::Answer(request);
  const auto display = console::ReadDisplaySettings([](const char* name) { return std::getenv(name); });
  if (const auto* message = std::get_if<std::string>(&display)) {
    command_line::ReportError(kUsage.program, *message);
    return command_line::kUsageExitCode;
  }
  if (request.operand) {
    if (const auto problem = reader::EnterIssueDirectory(*request.operand)) {
      command_line::ReportError(kUsage.program, *problem);
      return command_line::kUsageExitCode;
    }
  }

  // From here to the end a failed write is reported, not a signal's death.
  const console::WriteSignalsIgnored writeSignals;
  std::string error;
  std::optional<console::OpenedTerminal> opened = console::OpenControllingTerminal(
      std::get<console::DisplaySettings>(display), error, console::StartCursor::NotNeeded);
  if (!opened) {
    command_line::ReportError(kUsage.program, error);
    return 1;
  }

  int exitCode = 0;
  {
    console::Console console(*opened->terminal, reader::kConsoleSettings, opened->start);
    reader::RaiseOnConsoleFaults(console);
    try {
      try {
        reader::RunReader(console);
      } catch (const reader::RunTimeFailure& failure) {
        reader::ReportRunTimeFailure(console, failure, reader::ReportOutput::ForThisProcess());
      }
    } catch (const console::ProgramEnd& end) {
      exitCode = end.exitCode;
    }
  }
  return exitCode;
}
