#include "console/tty/tty_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace console {

std::optional<TtyMode> TtyMode::Of(int fd) {
  TtyMode mode;
  if (tcgetattr(fd, &mode.saved) != 0) return std::nullopt;
  mode.raw = mode.saved;
  // Every key as typed: no line editing, no echo, no signal keys (Ctrl+C is
  // key 3 and Ctrl+\ the break, read as bytes), no flow control (Ctrl+S and
  // Ctrl+Q are keys), no CR/LF translation either way.
  mode.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.raw.c_cflag |= CS8;
  mode.raw.c_cc[VMIN] = 1;
  mode.raw.c_cc[VTIME] = 0;
  return mode;
}

bool EnterRawMode(int fd, const TtyMode& mode) noexcept { return tcsetattr(fd, TCSANOW, &mode.raw) == 0; }

bool RestoreMode(int fd, const TtyMode& mode) noexcept { return tcsetattr(fd, TCSANOW, &mode.saved) == 0; }

std::optional<TerminalSize> SizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

std::string SizeProblem(TerminalSize size) {
  if (size.columns >= 80 && size.rows >= 25) return {};
  return "the terminal is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
         "; at least 80 x 25 is needed";
}

std::string SizeAdvice(TerminalSize size) {
  const std::string columns = std::to_string(std::max(size.columns, 80));
  const std::string rows = std::to_string(std::max(size.rows, 25));
  return "make the window larger, for example with `resize -s " + rows + " " + columns + "` in xterm or `tmux resize-window -x " +
         columns + " -y " + rows + "` in tmux";
}

}  // namespace console
