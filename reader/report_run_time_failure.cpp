#include "report_run_time_failure.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <thread>

#include "console/fixed_digits.h"
#include "console/program_end.h"
#include "run_time_error_messages.h"

namespace reader {
namespace {

constexpr std::chrono::milliseconds kPauseBeforeKey{300};
constexpr std::string_view kLineEnd = "\r\n";

void WriteToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to report to
    // A write may take only part of the bytes; dropping just that part lets the loop send the
    // rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

ReportOutput ReportOutput::ForThisProcess() {
  return ReportOutput{
      ::isatty(STDIN_FILENO) == 1,
      ::isatty(STDOUT_FILENO) == 1,
      WriteToStandardOutput,
      [] { std::this_thread::sleep_for(kPauseBeforeKey); },
  };
}

std::string FormatCodeLocation(CodeLocation location) {
  return console::FixedDigits(location.segment, 4, 16) + ":" + console::FixedDigits(location.offset, 4, 16);
}

std::string FailureReportLine(const RunTimeFailure& failure) {
  std::string line(MessageForError(failure.number));
  line += " in ";
  line += "module ";
  line += kModuleName;
  line += " at address ";
  line += FormatCodeLocation(failure.location);
  return line;
}

void ReportRunTimeFailure(console::Console& console, const RunTimeFailure& failure, const ReportOutput& output) {
  const auto write = [&](std::string_view text) {
    if (output.outputIsTerminal) {
      console.WritePlain(text);
    } else if (output.writeStandardOutput) {
      output.writeStandardOutput(text);
    }
  };

  write(kLineEnd);
  write(FailureReportLine(failure));
  write(kLineEnd);
  // Open files were closed while the failure unwound to the program's entry.

  if (output.inputIsTerminal && output.outputIsTerminal) {
    write(kLineEnd);
    write("Hit any key to return to system");
    console.Present();
    if (output.pauseBeforeKey) output.pauseBeforeKey();
    // Dropped after the pause, so that a key typed before the prompt does not end the wait below.
    console.DiscardTypeAhead();
    console.WaitKeyInput(console::pointer::kPresses);  // a press counts as the key
    write(kLineEnd);
  }
  if (output.outputIsTerminal) console.Present();
  throw console::ProgramEnd{0};
}

}  // namespace reader
