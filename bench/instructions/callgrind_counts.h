#pragma once
// What callgrind counted in one run of a program: the user-space
// instructions of every process the run made (callgrind writes a file per
// process into the run's folder), in all and, when asked, per function as
// callgrind_annotate names them ("file:function [object]").
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace bench {

struct CallgrindCounts {
  std::int64_t total = 0;
  std::map<std::string, std::int64_t> functions;  // filled only when asked for

  // Per function, what `later` counted beyond this (negative for less).
  std::map<std::string, std::int64_t> FunctionsBeyond(const CallgrindCounts& later) const;
};

// Every file named callgrind.out.* in `folder`. Throws std::runtime_error
// when there is none or one cannot be read.
CallgrindCounts ReadCallgrindFolder(const std::filesystem::path& folder, bool perFunction);

}  // namespace bench
