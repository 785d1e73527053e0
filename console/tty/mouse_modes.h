#pragma once
// The terminal's mouse reporting as the console turns it on for a program
// that takes pointer input: presses, releases and the wheel (mode 1000; no
// motion), in the SGR form (1006). A terminal without the SGR form ignores
// 1006 and reports in the X10 form, which the decoder reads as well. Each
// mode is set on its own: some terminals take only the first of several
// modes in one sequence.
#include <string_view>

namespace console {

inline constexpr std::string_view kMouseReportingOn = "\x1b[?1000h\x1b[?1006h";
// Reporting first, so that nothing is reported in the X10 form meanwhile.
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1000l\x1b[?1006l";

}  // namespace console
