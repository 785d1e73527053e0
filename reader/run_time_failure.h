#pragma once
// How a reader operation fails: it never returns to its caller. The failure
// unwinds (closing what was open on the way) to the program's entry, which
// writes the report and ends the program.
#include <cstdint>
#include "console/source_location.h"
#include <string_view>

namespace reader {

// Run-time error numbers the reader raises.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// The code location shown in the report: segment:offset, fixed per call place.
struct CodeLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const CodeLocation&, const CodeLocation&) = default;
};

CodeLocation LocationOf(const console::SourceLocation& where);
// The same from the parts of a call place; only the file's own name counts,
// not the folder it was compiled from.
CodeLocation LocationOf(std::string_view fileName, std::uint_least32_t line, std::uint_least32_t column);

struct RunTimeFailure {
  int number;
  CodeLocation location;
};

// Ends the current operation with a run-time failure raised at `where`.
[[noreturn]] void RaiseRunTimeFailure(int number, console::SourceLocation where = console::SourceLocation::current());

}  // namespace reader
