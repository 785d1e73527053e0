/*
 * Picks the PSS figures out of the kernel's per-process text files, either as totals from the
 * rollup or summed by mapping name, with Field parsing the single lines for both.
 */
#include "process_memory.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace bench {
namespace {

// "Pss:   123 kB" -> 123 when `line` starts with `key`.
std::optional<long> Field(const std::string& line, const std::string& key) {
  // The key includes its colon, so "Pss:" does not match "Pss_Anon:".
  if (line.compare(0, key.size(), key) != 0) return std::nullopt;
  std::istringstream rest(line.substr(key.size()));
  long value = 0;
  if (!(rest >> value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<MemoryFigures> ReadMemory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!in) return std::nullopt;
  MemoryFigures figures;
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    if (const auto value = Field(line, "Pss:")) figures.pss = *value, any = true;
    if (const auto value = Field(line, "Pss_Anon:")) figures.pssAnonymous = *value;
    if (const auto value = Field(line, "Pss_File:")) figures.pssFile = *value;
  }
  // The file can open and still yield no Pss line; that counts as no figures rather than as zero.
  if (!any) return std::nullopt;
  return figures;
}

std::vector<MappingShare> MemoryByMapping(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, MappingShare> shares;
  // Name from the latest header; the field lines below it are charged to this name.
  std::string current;
  for (std::string line; std::getline(in, line);) {
    // A mapping's header: "start-end perms offset dev inode [name]".
    const bool header = !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                        line.find('-') != std::string::npos && line.find(':') > line.find(' ');
    // A field such as "Anonymous:" also starts with a hex digit, but its colon comes before its
    // first space; a header's first colon is in the device, after the range.
    if (header) {
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode, name;
      fields >> range >> perms >> offset >> device >> inode;
      // Takes the rest of the line, so a name with spaces stays whole.
      std::getline(fields >> std::ws, name);
      current = name.empty() ? "anonymous" : name;
      // A file mapped in several pieces has a header for each, and they add up in one entry.
      shares[current].name = current;
      continue;
    }
    if (const auto value = Field(line, "Pss:")) shares[current].pss += *value;
    if (const auto value = Field(line, "Anonymous:")) shares[current].anonymous += *value;
  }
  std::vector<MappingShare> sorted;
  for (auto& [name, share] : shares) sorted.push_back(share);
  std::sort(sorted.begin(), sorted.end(), [](const MappingShare& a, const MappingShare& b) { return a.pss > b.pss; });
  return sorted;
}

}  // namespace bench
