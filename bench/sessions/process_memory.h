#pragma once
// A process's memory as the kernel accounts it (/proc/PID/smaps_rollup and
// /proc/PID/smaps), in kB. The proportional set size (PSS) charges each
// process its private pages and an equal share of the pages it shares, so
// the PSS of a thousand readers adds up to what they take together.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct MemoryFigures {
  long pss = 0;
  long pssAnonymous = 0;  // heap, stack, copied-on-write data: this process's own
  long pssFile = 0;       // program and library pages, shared with every process that maps them
};

// Nothing when the process is gone.
std::optional<MemoryFigures> ReadMemory(pid_t pid);

struct MappingShare {
  std::string name;  // the mapped file, [heap], [stack], or "anonymous"
  long pss = 0;
  long anonymous = 0;  // the part that is this process's own (Anonymous:)
};

// PSS per mapped object, the largest first: where a process's memory goes.
std::vector<MappingShare> MemoryByMapping(pid_t pid);

}  // namespace bench
