#include "console/tty/hand_back_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace console {
namespace {

bool Push(int fd, char byte) { return ioctl(fd, TIOCSTI, &byte) == 0; }

// Exactly `count` bytes that are already waiting; fewer only if they vanish.
std::string TakeWaiting(int fd, int count) {
  std::string taken;
  while (static_cast<int>(taken.size()) < count) {
    pollfd in = {fd, POLLIN, 0};
    const int ready = poll(&in, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(in.revents & POLLIN)) break;
    char bytes[256];
    const std::size_t wanted = std::min(sizeof bytes, static_cast<std::size_t>(count) - taken.size());
    const ssize_t got = read(fd, bytes, wanted);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    taken.append(bytes, static_cast<std::size_t>(got));
  }
  return taken;
}

}  // namespace

bool HandBackInput(int fd, std::string_view bytes) {
  if (bytes.empty()) return true;
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
  if (!Push(fd, bytes.front())) return false;
  const std::string behind = TakeWaiting(fd, waiting);
  for (char byte : bytes.substr(1)) {
    if (!Push(fd, byte)) return false;
  }
  for (char byte : behind) {
    if (!Push(fd, byte)) return false;
  }
  return true;
}

}  // namespace console
