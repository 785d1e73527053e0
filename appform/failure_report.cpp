#include "failure_report.h"

#include "check_locations.h"
#include "console/fixed_digits.h"

namespace appform {

std::string FailureReportLine(int failureNumber, std::uint16_t location) {
  return "Runtime error " + console::FixedDigits(static_cast<std::uint32_t>(failureNumber), 3, 10) + " at " +
         console::FixedDigits(kLocationSegment, 4, 16) + ":" + console::FixedDigits(location, 4, 16) + ".\r\n";
}

}  // namespace appform
