#pragma once
// CPU time a process has used so far (user + system), read from /proc.
#include <chrono>
#include <optional>

#include <sys/types.h>

namespace harness {

// Nothing when the process is gone or /proc cannot be read.
std::optional<std::chrono::milliseconds> ProcessCpuTime(pid_t pid);

}  // namespace harness
