// kelvo002: the magazine reader. Takes no arguments and reads no settings;
// the articles are the files kelvo002.001 to kelvo002.004 in the current
// directory. Every way out ends with exit code 0, but a terminal that cannot
// be opened. The connect screen clears the screen before anything is drawn,
// so the terminal is not asked where its cursor stands: one round trip less
// on every connection, and no wait behind a terminal that never answers.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "console/tty/tty_terminal.h"
#include "reader/console_faults.h"
#include "reader/reader_main_loop.h"
#include "reader/report_run_time_failure.h"
#include "reader/run_time_failure.h"

int main() {
  std::string error;
  std::optional<console::OpenedTerminal> opened = console::OpenControllingTerminal(error, console::StartCursor::NotNeeded);
  if (!opened) {
    std::fprintf(stderr, "kelvo002: %s\n", error.c_str());
    return 1;
  }

  int exitCode = 0;
  {
    console::Console console(*opened->terminal, console::ConsoleSettings::Reader(), opened->start);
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
