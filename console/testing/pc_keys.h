#pragma once
// Key strings as the console hands them to programs: extended keys are NUL
// and the PC scan code.
#include <string>

namespace console::testing::keys {

inline const std::string kUp{'\0', 72};
inline const std::string kDown{'\0', 80};
inline const std::string kLeft{'\0', 75};
inline const std::string kRight{'\0', 77};
inline const std::string kHome{'\0', 71};
inline const std::string kEnd{'\0', 79};
inline const std::string kPgUp{'\0', 73};
inline const std::string kPgDn{'\0', 81};
inline const std::string kF1{'\0', 59};
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";

}  // namespace console::testing::keys
