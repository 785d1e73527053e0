#pragma once
// Terminal modes: what the program found, and the raw mode it runs in.
#include <termios.h>

#include <optional>
#include <string>

namespace console {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

struct TtyMode {
  termios saved{};  // as the program found the terminal
  termios raw{};    // bytes in as typed, no echo, no signal keys, no flow control

  // Reads the current modes of `fd` and derives the raw ones; nothing when
  // `fd` is no terminal.
  static std::optional<TtyMode> Of(int fd);
};

bool EnterRawMode(int fd, const TtyMode& mode) noexcept;    // async-signal-safe
bool RestoreMode(int fd, const TtyMode& mode) noexcept;     // async-signal-safe

// The terminal's size, or nothing when it cannot be asked.
std::optional<TerminalSize> SizeOf(int fd);

// Empty when `size` holds the 80 x 25 screen; otherwise a one-line reason.
std::string SizeProblem(TerminalSize size);

// How to get a terminal of `size` to 80 x 25 without narrowing or shortening
// it: one line naming the commands of xterm and tmux.
std::string SizeAdvice(TerminalSize size);

}  // namespace console
