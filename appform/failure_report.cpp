#include "failure_report.h"

#include <cstdio>

#include "check_locations.h"

namespace appform {

std::string FailureReportLine(int failureNumber, std::uint16_t location) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", failureNumber,
                static_cast<unsigned>(kLocationSegment), static_cast<unsigned>(location));
  return line;
}

}  // namespace appform
