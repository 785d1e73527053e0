#pragma once
// The whole application run on an open console: "Press Enter", the form,
// the 23 answers into the application file, the closing text.
#include <string>

#include "console/console.h"
#include "settings.h"

namespace appform {

// The console as appform opens it: the whole screen as the scroll window,
// the cursor shown, the break key ending the run.
inline constexpr console::ConsoleSettings kConsoleSettings{
    .windowTop = 1, .windowBottom = 25, .cursorVisible = true, .breakCheck = true};

struct RunOutcome {
  int exitCode = 0;           // 0, or the failure number
  std::string failureReport;  // the report line for standard output; empty after a complete run
};

// Writes the answers to the file at `filePath` ("Zendrath.app" in the
// program). A break ends the run by console::ProgramEnd (exit code 255),
// which propagates after the answers finished so far are in the file; the
// caller closes the console and then prints `failureReport`.
RunOutcome RunApplicationForm(console::Console& console, const AppformSettings& settings,
                              const std::string& filePath);

}  // namespace appform
