/*
 * Answers questions about other processes from the text and links under /proc/PID. ReadStat parses
 * the stat line for the parent, running, CPU time and input-wait queries, and Descendants combines
 * it with a listing of /proc to walk the process tree. No state is kept between calls, so two
 * answers about one pid may describe different moments. A process that vanishes in between gives
 * an empty or false result, not an exception.
 */
#include "process_table.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace harness {
namespace {

// /proc/PID/stat is "pid (command) state ppid ...", where the command may
// hold blanks and parentheses: the fields are counted from the last ')'.
// utime and stime are fields 14 and 15, in clock ticks.
struct StatFields {
  char state = '?';
  pid_t parent = 0;
  long long userTicks = 0;
  long long systemTicks = 0;
};

std::optional<StatFields> ReadStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // For "42 (a) b) S 7 ..." the last ')' leaves " S 7 ...", so the state reads as S and the parent
  // as 7.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  StatFields stat;
  if (!(fields >> stat.state >> stat.parent)) return std::nullopt;
  std::string skipped;
  // Nine values are skipped, fields 5 to 13. If the line ends early the stream stays failed, and
  // the next extraction reports it.
  for (int field = 5; field <= 13; ++field) fields >> skipped;  // pgrp .. cmajflt
  if (!(fields >> stat.userTicks >> stat.systemTicks)) return std::nullopt;
  return stat;
}

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Accepts names that are wholly a positive number: "123" passes, "self" has no digits to
    // convert, and "12a" leaves end short of the terminator.
    if (end != entry->d_name && *end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return pids;
}

}  // namespace

std::vector<pid_t> Descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const pid_t pid : AllProcesses()) {
    // A process that ended since the listing has no stat line and is left out.
    if (const auto stat = ReadStat(pid)) children.emplace(stat->parent, pid);
  }
  std::vector<pid_t> found;
  // The pids still to be expanded, used as a stack. With root 10, children 11 and 12, and 13 below
  // 11, the result is 11, 12, 13: a parent comes before its own children.
  std::vector<pid_t> next{root};
  while (!next.empty()) {
    const pid_t parent = next.back();
    next.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      found.push_back(it->second);
      next.push_back(it->second);
    }
  }
  return found;
}

std::optional<pid_t> ParentOf(pid_t pid) {
  const auto stat = ReadStat(pid);
  if (!stat) return std::nullopt;
  return stat->parent;
}

bool ProcessRunning(pid_t pid) {
  const auto stat = ReadStat(pid);
  return stat && stat->state != 'Z' && stat->state != 'X';
}

std::optional<std::chrono::milliseconds> ProcessCpuTime(pid_t pid) {
  const auto stat = ReadStat(pid);
  if (!stat) return std::nullopt;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  // Multiplies before dividing to keep fractions of a second: 7 ticks at 100 per second give 70
  // ms, where dividing first would give 0.
  return std::chrono::milliseconds((stat->userTicks + stat->systemTicks) * 1000 / ticksPerSecond);
}

bool ProcessAwaitsInput(pid_t pid) {
  const auto stat = ReadStat(pid);
  if (!stat || stat->state != 'S') return false;
  // The first field is the number of the system call the process sleeps
  // in; "running" or -1 when it is in none.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  // The word "running" fails to parse as a number and ends here; -1 parses but matches no entry in
  // the table below.
  if (!(in >> number)) return false;
  // Some architectures have only the newer calls (ppoll, pselect6).
  static constexpr long kInputWaits[] = {
    SYS_read, SYS_ppoll, SYS_pselect6, SYS_epoll_pwait,
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_select
    SYS_select,
#endif
#ifdef SYS_epoll_wait
    SYS_epoll_wait,
#endif
  };
  return std::find(std::begin(kInputWaits), std::end(kInputWaits), number) != std::end(kInputWaits);
}

std::string ProcessExecutable(pid_t pid) {
  char target[4096];
  const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
  if (length <= 0) return {};
  // readlink writes no terminating zero, so the length it returned bounds the string.
  return std::string(target, static_cast<std::size_t>(length));
}

std::optional<std::string> ProcessEnvironmentValue(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The '=' belongs to the prefix so that HOME does not match HOMEDIR=... . For "HOME=/root" the
  // prefix is 5 long and the value is the 5 characters up to the zero byte.
  const std::string prefix = name + "=";
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    if (all.compare(at, prefix.size(), prefix) == 0) return all.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace harness
