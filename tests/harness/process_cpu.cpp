#include "process_cpu.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace harness {

// /proc/<pid>/stat: "pid (command) state ..." where the command may hold
// blanks and parentheses, so the fields are counted from the last ')'.
// utime and stime are fields 14 and 15, in clock ticks.
std::optional<std::chrono::milliseconds> ProcessCpuTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string skipped;
  for (int field = 3; field <= 13; ++field) fields >> skipped;  // state .. cmajflt
  long long userTicks = 0;
  long long systemTicks = 0;
  if (!(fields >> userTicks >> systemTicks)) return std::nullopt;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  return std::chrono::milliseconds((userTicks + systemTicks) * 1000 / ticksPerSecond);
}

}  // namespace harness
