#pragma once
// What a program's browser entry tells its page beyond the screen: a message
// when it cannot start, and its end (the page then offers to start again and
// hands out the file the program wrote, if any).
#include <optional>
#include <string>

namespace web {

// The page's URL query value for `name`, or nothing when absent.
std::optional<std::string> QueryParameter(const std::string& name);

// A line shown under the screen in place of the program (no screen is drawn).
void ShowStartMessage(const std::string& message);

// The program has ended with `exitCode`; `writtenFile`, when not empty, names
// the file in the page's memory that the page offers as a download.
void ProgramEnded(int exitCode, const std::string& writtenFile = {});

}  // namespace web
