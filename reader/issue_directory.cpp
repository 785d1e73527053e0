/*
 * Changes the process's working directory, so later relative opens resolve there; failure becomes
 * a message.
 */
#include "reader/issue_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line/command_line.h"

namespace reader {

std::optional<std::string> EnterIssueDirectory(std::string_view directory) {
  // chdir needs a terminated string, which a string_view does not promise.
  const std::string path(directory);
  if (chdir(path.c_str()) == 0) return std::nullopt;
  return "cannot read the issue in '" + command_line::Printable(directory) + "': " + std::strerror(errno);
}

}  // namespace reader
