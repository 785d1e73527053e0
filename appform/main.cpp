// appform: the membership application program. Reads its command line and
// its two settings, opens the terminal, runs the form, closes the console,
// and only then writes a failure report to standard output. Exit codes: 0
// after a complete run, the failure number after a report, 255 after a
// break, 1 without a usable terminal, 2 for a command line it cannot use or
// a setting (its own or the display's) of the wrong form, 129 when the
// terminal goes away.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "appform/application_file.h"
#include "appform/run_application_form.h"
#include "appform/settings.h"
#include "command_line/command_line.h"
#include "console/console.h"
#include "console/program_end.h"
#include "console/tty/signals.h"
#include "console/tty/tty_terminal.h"

namespace {

constexpr command_line::ProgramUsage kUsage{
    "appform", "",
    "The Zendrath membership application: press Enter, type the 23 answers on\n"
    "the form, and they are saved to Zendrath.app in the current directory\n"
    "(an existing one is emptied when the form appears). The closing text\n"
    "gives the dial-up number and the upload account, which the variables\n"
    "APPFORM_DIAL_NUMBER and APPFORM_UPLOAD_PASSWORD can change.\n"
    "Needs a terminal of at least 80 x 25. Keys and exit codes: man appform.\n"};

void WriteToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to report to: the exit code still tells
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::Request request =
      command_line::ReadCommandLine(kUsage, std::vector<std::string_view>(argv + 1, argv + argc));
  if (request.asked != command_line::Asked::Run) return command_line::Answer(request);

  const auto read = appform::ReadSettings([](const char* name) { return std::getenv(name); });
  if (const auto* message = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "%s\n", message->c_str());
    return 2;
  }
  const auto& settings = std::get<appform::AppformSettings>(read);
  const auto display = console::ReadDisplaySettings([](const char* name) { return std::getenv(name); });
  if (const auto* message = std::get_if<std::string>(&display)) {
    command_line::ReportError(kUsage.program, *message);
    return 2;
  }

  // From here to the end a failed write is reported, not a signal's death:
  // the failure report's own write included.
  const console::WriteSignalsIgnored writeSignals;
  std::string error;
  auto opened = console::OpenControllingTerminal(std::get<console::DisplaySettings>(display), error);
  if (!opened) {
    command_line::ReportError(kUsage.program, error);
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

  // Straight to the descriptor: nothing is left in a buffer for the exit to
  // try again once the write signals are back.
  WriteToStandardOutput(outcome.failureReport);
  return outcome.exitCode;
}
