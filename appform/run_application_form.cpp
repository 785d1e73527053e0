// RunApplicationForm, step by step:
//  1. the console, opened by the caller with appform's settings;
//  2. red on black for everything written and echoed;
//  3. "Press Enter" at the cursor where the program started;
//  4. one line read and thrown away;
//  5. the form picture, all at once;
//  6. the application file created (an earlier one emptied);
//  7. for each of the 23 answer places: 7.1 the cursor there, 7.2 the answer
//     read, 7.3 the answer and its line end written to the file;
//  8. the file closed;
//  9. the screen cleared;
// 10. the four lines of the closing text;
// 11. the end, with the cursor below the closing text.
//
// The run is one straight sequence. Each file step is followed by its check,
// which ends the run with the failure number and that check's location; the
// console steps (the "Press Enter" line, the line reads, the closing lines)
// cannot fail, so their checks are the console's own break checks.
//
// What is left in the file when the run ends early:
//  - after a failure, nothing more is written: every failure after the file
//    exists is a refused write of the buffer itself, so the file keeps the
//    128-byte blocks written before it;
//  - after a break, the buffer is written out before the run ends: it holds
//    only whole answers (an answer reaches the buffer when Enter ends it),
//    so the file ends with the last finished answer and its line end.
#include "run_application_form.h"

#include "answer_fields.h"
#include "application_file.h"
#include "check_locations.h"
#include "closing_text.h"
#include "console/program_end.h"
#include "failure_numbers.h"
#include "failure_report.h"
#include "form_screen_image.h"

namespace appform {
namespace {

constexpr int kRed = 4;
constexpr int kBlack = 0;

RunOutcome Failed(int failureNumber, std::uint16_t location) {
  return {failureNumber, FailureReportLine(failureNumber, location)};
}

}  // namespace

RunOutcome RunApplicationForm(console::Console& console, const AppformSettings& settings,
                              const std::string& filePath) {
  // 1. The console was opened by the caller with appform's settings.
  // 2. Red on black for everything written and echoed.
  console.SetColours(kRed, kBlack);

  // 3.
  console.WriteTextLine("Press Enter");

  // 4. Thrown away; it only seeds the recall keys of answer 1.
  (void)console.ReadLineEcho();

  // 5. The whole form at once; the cursor stays where the entry left it.
  const auto formCells = FormScreenCells();
  console.LoadScreenImage(formCells);

  // 6.
  ApplicationFile file;
  if (const int failure = file.Create(filePath); failure != kNoFailure) return Failed(failure, kCreateFileCheck);

  // 7.
  try {
    for (std::size_t order = 0; order < AnswerFields.size(); ++order) {
      const AnswerField& field = AnswerFields[order];
      console.MoveCursor(field.row, field.column);                // 7.1
      const std::string answer = console.ReadLineEcho();          // 7.2
      const int failure = file.Write(answer + "\r\n");            // 7.3
      if (failure != kNoFailure) return Failed(failure, kAnswerWriteChecks[order]);
    }
  } catch (const console::ProgramEnd&) {
    file.CloseAfterBreak();
    throw;
  }

  // 8.
  if (const int failure = file.Close(); failure != kNoFailure) return Failed(failure, kCloseFileCheck);

  // 9. Blanks in red on black, cursor at (1, 1).
  console.ClearWindow();

  // 10.
  for (const std::string& line : ClosingText(settings)) console.WriteTextLine(line);

  // 11. The cursor stays at (5, 1).
  return {};
}

}  // namespace appform
