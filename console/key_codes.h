#pragma once
// The console's key and control vocabulary, named once for the whole tree:
//  - `scan`: the PC keyboard's scan codes, the second byte of the key string
//    of a key without a character code;
//  - `code`: the character codes of keys that have one, the single byte of
//    their key string (and the bytes a terminal sends for them);
//  - `control`: the codes WriteText acts on instead of showing a glyph;
//  - `key`: whole key strings as PollKey returns them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

namespace scan {
inline constexpr std::uint8_t kCtrlAt = 3;  // Ctrl+@, the key whose character would be NUL
inline constexpr std::uint8_t kF1 = 59;     // F1-F10 are 59-68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;

// The letter keys, 'a' to 'z'; Alt+letter is its letter key's scan code.
inline constexpr std::array<std::uint8_t, 26> kLetters{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};
inline constexpr std::uint8_t kAltN = kLetters['n' - 'a'];
inline constexpr std::uint8_t kAltM = kLetters['m' - 'a'];
}  // namespace scan

namespace code {
inline constexpr std::uint8_t kCtrlA = 1;
inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kCtrlD = 4;
inline constexpr std::uint8_t kCtrlF = 6;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlS = 19;
inline constexpr std::uint8_t kCtrlZ = 26;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kCtrlBackslash = 28;  // the break key on a terminal
inline constexpr std::uint8_t kBlank = 32;          // the first printable code
inline constexpr std::uint8_t kDel = 127;           // what most terminals send for Backspace
}  // namespace code

namespace control {
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kWindowHome = 11;   // cursor to the window's top-left
inline constexpr std::uint8_t kClearWindow = 12;  // blank the window, cursor to its top-left
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;
}  // namespace control

namespace key {
namespace detail {
template <std::uint8_t Scan>
inline constexpr char kExtended[2] = {'\0', static_cast<char>(Scan)};
template <std::uint8_t Code>
inline constexpr char kCharacter[1] = {static_cast<char>(Code)};
}  // namespace detail

inline constexpr std::string_view kEnter{detail::kCharacter<code::kEnter>, 1};
inline constexpr std::string_view kEsc{detail::kCharacter<code::kEsc>, 1};
inline constexpr std::string_view kBackspace{detail::kCharacter<code::kBackspace>, 1};
inline constexpr std::string_view kTab{detail::kCharacter<code::kTab>, 1};
inline constexpr std::string_view kUp{detail::kExtended<scan::kUp>, 2};
inline constexpr std::string_view kDown{detail::kExtended<scan::kDown>, 2};
inline constexpr std::string_view kLeft{detail::kExtended<scan::kLeft>, 2};
inline constexpr std::string_view kRight{detail::kExtended<scan::kRight>, 2};
inline constexpr std::string_view kHome{detail::kExtended<scan::kHome>, 2};
inline constexpr std::string_view kEnd{detail::kExtended<scan::kEnd>, 2};
inline constexpr std::string_view kPageUp{detail::kExtended<scan::kPageUp>, 2};
inline constexpr std::string_view kPageDown{detail::kExtended<scan::kPageDown>, 2};
inline constexpr std::string_view kInsert{detail::kExtended<scan::kInsert>, 2};
inline constexpr std::string_view kDelete{detail::kExtended<scan::kDelete>, 2};
inline constexpr std::string_view kF1{detail::kExtended<scan::kF1>, 2};

// The key string of a key without a character code, and of one with.
inline std::string Extended(std::uint8_t scanCode) { return {'\0', static_cast<char>(scanCode)}; }
inline std::string Character(std::uint8_t characterCode) { return std::string(1, static_cast<char>(characterCode)); }
}  // namespace key

}  // namespace console
