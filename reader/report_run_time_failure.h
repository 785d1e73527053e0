#pragma once
// The report that ends the reader after a run-time failure, written at the
// cursor over the last screen, and the program's end.
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "run_time_failure.h"

namespace reader {

// Where the report goes. Standard output shown on the terminal is written
// through the console, so the console's picture and the terminal agree;
// otherwise the bytes go to `writeStandardOutput`.
struct ReportOutput {
  bool inputIsTerminal = true;
  bool outputIsTerminal = true;
  std::function<void(std::string_view)> writeStandardOutput;
  // The short pause before the keys already typed are dropped.
  std::function<void()> pauseBeforeKey;

  // Asks the process's own standard input and output; writes to descriptor 1.
  static ReportOutput ForThisProcess();
};

// "1F3A:0150": segment and offset, four upper-case hex digits each.
std::string FormatCodeLocation(CodeLocation location);

// The report's message line, e.g.
// "File not found in module KELVO002 at address 1F3A:0150".
std::string FailureReportLine(const RunTimeFailure& failure);

// Writes the report; with both standard input and output on the terminal,
// asks for a key and waits for one (a pointer press counts as one). Ends by throwing console::ProgramEnd{0}.
[[noreturn]] void ReportRunTimeFailure(console::Console& console, const RunTimeFailure& failure,
                                       const ReportOutput& output);

}  // namespace reader
