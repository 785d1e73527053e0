// appform: the membership application program. Reads its two settings,
// opens the terminal, runs the form, closes the console, and only then
// writes a failure report to standard output. Exit codes: 0 after a
// complete run, the failure number after a report, 255 after a break,
// 1 without a usable terminal, 2 for a setting of the wrong form.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "appform/application_file.h"
#include "appform/run_application_form.h"
#include "appform/settings.h"
#include "console/console.h"
#include "console/program_end.h"
#include "console/tty/tty_terminal.h"

int main() {
  const auto read = appform::ReadSettings([](const char* name) { return std::getenv(name); });
  if (const auto* message = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "%s\n", message->c_str());
    return 2;
  }
  const auto& settings = std::get<appform::AppformSettings>(read);

  std::string error;
  auto opened = console::OpenControllingTerminal(error);
  if (!opened) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  appform::RunOutcome outcome;
  {
    console::Console console(*opened->terminal, appform::kConsoleSettings, opened->start);
    try {
      outcome = appform::RunApplicationForm(console, settings, std::string(appform::kApplicationFileName));
    } catch (const console::ProgramEnd& end) {
      outcome = {end.exitCode, {}};
    }
    console.Close();
  }
  opened->terminal.reset();

  if (!outcome.failureReport.empty()) {
    std::fwrite(outcome.failureReport.data(), 1, outcome.failureReport.size(), stdout);
    std::fflush(stdout);
  }
  return outcome.exitCode;
}
