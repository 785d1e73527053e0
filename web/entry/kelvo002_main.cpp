// kelvo002 in a web page: the same reader on the browser's console. The page
// has put the articles it found beside the program (in the page's memory),
// so a missing one is "File not found" as on a disk. Standard input and
// output are the screen, so a failure report always asks for its key.
#include <emscripten.h>

#include "console/browser/browser_terminal.h"
#include "console/console.h"
#include "console/program_end.h"
#include "reader/console_faults.h"
#include "reader/reader_main_loop.h"
#include "reader/report_run_time_failure.h"
#include "reader/run_time_failure.h"
#include "web/entry/page_hooks.h"

namespace {

// The short pause before the report drops the keys typed ahead.
constexpr int kPauseBeforeKeyMilliseconds = 300;

reader::ReportOutput ReportOnTheScreen() {
  return reader::ReportOutput{true, true, {}, [] { emscripten_sleep(kPauseBeforeKeyMilliseconds); }};
}

}  // namespace

int main() {
  console::BrowserTerminal terminal;
  int exitCode = 0;
  {
    console::Console console(terminal, reader::kConsoleSettings);
    reader::RaiseOnConsoleFaults(console);
    try {
      try {
        reader::RunReader(console);
      } catch (const reader::RunTimeFailure& failure) {
        reader::ReportRunTimeFailure(console, failure, ReportOnTheScreen());
      }
    } catch (const console::ProgramEnd& end) {
      exitCode = end.exitCode;
    }
  }
  web::ProgramEnded(exitCode);
  return exitCode;
}
