#pragma once
// What /proc says about other processes: who descends from whom, whether one
// still runs, how much processor time it has used, what it runs and with
// which environment. Nothing here is
// cached; every call reads /proc afresh.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace harness {

// Every process below `root` (children, their children, ...), not `root`.
std::vector<pid_t> Descendants(pid_t root);

// The parent of a process; nothing when it is gone.
std::optional<pid_t> ParentOf(pid_t pid);

// True while the process exists and has not ended: a zombie has ended.
bool ProcessRunning(pid_t pid);

// Processor time used so far, user and system; nothing when the process is
// gone or /proc cannot be read.
std::optional<std::chrono::milliseconds> ProcessCpuTime(pid_t pid);

// True while the process sleeps in a wait for input (read, poll, select or
// their kin): whatever it was given, it has taken in and answered. Reads
// /proc/PID/syscall, which needs the right to trace the process (a child
// of the caller has it).
bool ProcessAwaitsInput(pid_t pid);

// The program the process runs (/proc/PID/exe, links resolved); empty when
// it cannot be read.
std::string ProcessExecutable(pid_t pid);

// One variable of the environment the process started with.
std::optional<std::string> ProcessEnvironmentValue(pid_t pid, const std::string& name);

}  // namespace harness
