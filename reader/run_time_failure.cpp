#include "run_time_failure.h"

namespace reader {
namespace {

// The address a report shows is derived from the call place itself, so no
// table of addresses can drift from the code. The segment stands for the
// source file: an FNV-1a hash of its name (without the folder, so every
// checkout and build prints the same), folded to 16 bits. The offset grows
// with the line, 16 per line, plus the column modulo 16. A call place is
// known by its file and line only (see console/source_location.h), so it is
// distinct for every call line of a file shorter than 4096 lines.
std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint16_t SegmentFor(std::string_view fileName) {
  std::uint32_t hash = 2166136261u;
  for (const char c : fileName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

}  // namespace

CodeLocation LocationOf(std::string_view fileName, std::uint_least32_t line, std::uint_least32_t column) {
  return {SegmentFor(BaseName(fileName)), static_cast<std::uint16_t>(line * 16u + column % 16u)};
}

CodeLocation LocationOf(const console::SourceLocation& where) {
  return LocationOf(where.file_name(), where.line(), 0);
}

void RaiseRunTimeFailure(int number, console::SourceLocation where) { throw RunTimeFailure{number, LocationOf(where)}; }

}  // namespace reader
