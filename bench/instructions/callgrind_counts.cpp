/*
 * Adds up what callgrind counted over the output files in one folder. ReadCallgrindFolder adds
 * each matching file's summary to the total and, only when per-function counts are wanted, also
 * runs callgrind_annotate on that file and merges its lines into one map. FunctionsBeyond
 * subtracts one such result from a later one, so that work common to both cancels out.
 */
#include "bench/instructions/callgrind_counts.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

// The total comes from the file's own "summary:" line. The functions come
// from callgrind_annotate's self counts with no threshold: lines of the form
// "1,234 (12.34%)  file:function [object]" after the PROGRAM TOTALS line.

namespace bench {
namespace {

std::int64_t SummaryOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // stoll skips the blanks after the 8-character label and stops at the first non-digit, so only
    // the first number on the line counts.
    if (line.rfind("summary:", 0) == 0) return std::stoll(line.substr(8));
  }
  throw std::runtime_error("no summary in " + file.string());
}

// "1,234,567" at the start of `line` (blanks before it skipped); -1 when the
// line does not start with a number.
std::int64_t LeadingCount(const std::string& line, std::size_t& end) {
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos || line[at] < '0' || line[at] > '9') return -1;
  std::int64_t value = 0;
  for (; at < line.size() && ((line[at] >= '0' && line[at] <= '9') || line[at] == ','); ++at) {
    // Commas are stepped over, so "1,234" builds up as 1, 12, 123, 1234.
    if (line[at] != ',') value = value * 10 + (line[at] - '0');
  }
  end = at;
  return value;
}

void AddFunctions(const std::filesystem::path& file, std::map<std::string, std::int64_t>& functions) {
  const std::string command =
      "callgrind_annotate --inclusive=no --threshold=100 --auto=no '" + file.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run callgrind_annotate");
  bool afterTotals = false;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.find("PROGRAM TOTALS") != std::string::npos) {
      afterTotals = true;
      continue;
    }
    std::size_t end = 0;
    const std::int64_t count = LeadingCount(line, end);
    if (!afterTotals || count < 0) continue;
    // Searching from the count's end finds the bracket closing the percentage, before any in a
    // signature such as "f(int)".
    const std::size_t percentEnd = line.find(')', end);
    if (percentEnd == std::string::npos) continue;
    const std::size_t name = line.find_first_not_of(' ', percentEnd + 1);
    if (name == std::string::npos) continue;
    // Adding rather than assigning merges a function that several processes ran.
    functions[line.substr(name)] += count;
  }
}

}  // namespace

std::map<std::string, std::int64_t> CallgrindCounts::FunctionsBeyond(const CallgrindCounts& later) const {
  std::map<std::string, std::int64_t> beyond = later.functions;
  // A name missing from the later counts starts at 0 here, so 30 instructions only in this one
  // give -30.
  for (const auto& [name, count] : functions) beyond[name] -= count;
  return beyond;
}

CallgrindCounts ReadCallgrindFolder(const std::filesystem::path& folder, bool perFunction) {
  CallgrindCounts counts;
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // A prefix test: other files in the folder, such as valgrind's logs, are passed over.
    if (entry.path().filename().string().rfind("callgrind.out.", 0) != 0) continue;
    any = true;
    counts.total += SummaryOf(entry.path());
    if (perFunction) AddFunctions(entry.path(), counts.functions);
  }
  if (!any) throw std::runtime_error("callgrind wrote nothing into " + folder.string());
  return counts;
}

}  // namespace bench
