#include "console/tty/describe_in_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "console/tty/description_message.h"
#include "console/tty/signals.h"

namespace console {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the reader sees a message cut short
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[512];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// In the child: the description down the pipe, then gone without running
// the parent's exit handlers or flushing its buffers a second time.
[[noreturn]] void DescribeAndExit(const std::function<TerminalDescription()>& describe, int out) {
  try {
    WriteAll(out, EncodeDescription(describe()));
  } catch (...) {
    // Nothing written: the parent reads the description itself.
  }
  _exit(0);
}

}  // namespace

TerminalDescription DescribeInChild(const std::function<TerminalDescription()>& describe) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return describe();
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return describe();
  }
  if (child == 0) {
    DefaultWriteSignals();
    close(ends[0]);
    DescribeAndExit(describe, ends[1]);
  }
  close(ends[1]);
  const std::string message = ReadToEnd(ends[0]);
  close(ends[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (std::optional<TerminalDescription> description = DecodeDescription(message)) return std::move(*description);
  return describe();
}

}  // namespace console
