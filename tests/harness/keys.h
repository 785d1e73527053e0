#pragma once
// The bytes an xterm sends for the keys tests type most.
#include <string>
#include <string_view>

namespace harness::keys {

inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view Home = "\x1b[H";
inline constexpr std::string_view End = "\x1b[F";
inline constexpr std::string_view PgUp = "\x1b[5~";
inline constexpr std::string_view PgDn = "\x1b[6~";
inline constexpr std::string_view Ins = "\x1b[2~";
inline constexpr std::string_view Del = "\x1b[3~";
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view Tab = "\t";
// The console's break key, Ctrl+\.
inline constexpr std::string_view Break = "\x1c";

// F1-F10 (F1-F4 in their SS3 form).
inline std::string F(int number) {
  static constexpr std::string_view kKeys[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                                               "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  return std::string(kKeys[number - 1]);
}

// Ctrl+letter: 1-26.
inline std::string Ctrl(char letter) {
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  return std::string(1, static_cast<char>(lower - 'a' + 1));
}

// Alt+key: Esc then the key, as terminals send it.
inline std::string Alt(char key) { return std::string("\x1b") + key; }

}  // namespace harness::keys
