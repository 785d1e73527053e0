#pragma once
// Whether a program's output so far leaves the terminal in application
// cursor-key mode (ESC [ ? 1 h, as less switches it on), in which a
// terminal sends its cursor keys in SS3 form (ESC O A) instead of CSI.
#include <string>

namespace bench {

inline bool ApplicationCursorKeys(const std::string& output) {
  const std::size_t on = output.rfind("\x1b[?1h");
  const std::size_t off = output.rfind("\x1b[?1l");
  if (on == std::string::npos) return false;
  return off == std::string::npos || off < on;
}

}  // namespace bench
