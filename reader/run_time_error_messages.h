#pragma once
// The reader's run-time error numbers and the message each one shows.
#include <array>
#include <string_view>

namespace reader {

struct RunTimeErrorMessage {
  int number;
  std::string_view text;
};

extern const std::array<RunTimeErrorMessage, 15> RunTimeErrorMessages;

// The message of `number`; "Unprintable error" for a number without one.
std::string_view MessageForError(int number);

// Shown in every report.
inline constexpr std::string_view kModuleName = "KELVO002";

}  // namespace reader
