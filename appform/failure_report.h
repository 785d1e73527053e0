#pragma once
// The one-line failure report written to standard output after the console
// has closed: "Runtime error NNN at SSSS:OOOO." and CR LF, with the failure
// number in three decimal digits and the check's location in upper-case hex.
#include <cstdint>
#include <string>

namespace appform {

std::string FailureReportLine(int failureNumber, std::uint16_t location);

}  // namespace appform
