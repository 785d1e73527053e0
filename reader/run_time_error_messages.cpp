/*
 * Finds the text for a run-time error number by a linear search of one constant table;
 * FailureReportLine starts its line with the result.
 */
#include "run_time_error_messages.h"

#include <algorithm>

#include "run_time_failure.h"

namespace reader {

// The count 15 also stands in the header's extern declaration, which gives this constexpr array
// external linkage, so a new entry means changing both.
constexpr std::array<RunTimeErrorMessage, 15> RunTimeErrorMessages{{
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kSubscriptOutOfRange, "Subscript out of range"},
    {kOutOfStringSpace, "Out of string space"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadRecordNumber, "Bad record number"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
}};

std::string_view MessageForError(int number) {
  const auto entry = std::find_if(RunTimeErrorMessages.begin(), RunTimeErrorMessages.end(),
                                  [number](const RunTimeErrorMessage& message) { return message.number == number; });
  // 53 gives "File not found"; 54 has no entry and gets the fallback, so the result is never
  // empty.
  return entry == RunTimeErrorMessages.end() ? std::string_view("Unprintable error") : entry->text;
}

}  // namespace reader
