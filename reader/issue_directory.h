#pragma once
// The folder the reader finds its articles in. The viewer opens them by
// their bare names, so the folder given on the command line becomes the
// current one before anything else happens.
#include <optional>
#include <string>
#include <string_view>

namespace reader {

// Makes `directory` the current folder. On failure nothing has changed and
// the answer is the one line to show on standard error.
std::optional<std::string> EnterIssueDirectory(std::string_view directory);

}  // namespace reader
