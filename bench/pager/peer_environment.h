#pragma once
// The environment both programs run in beside each other: none of the
// variables that change how less behaves (LESS*, LINES, COLUMNS, MORE) in
// this process, whose environment the sessions inherit, and for the
// sessions xterm-256color, a scratch HOME and no less history.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline std::vector<std::pair<std::string, std::string>> PeerEnvironment(const std::filesystem::path& home) {
  for (const char* variable : {"LESS", "LESSOPEN", "LESSCLOSE", "LESSKEY", "LESSKEYIN", "LESSKEY_SYSTEM",
                               "LESSKEYIN_SYSTEM", "LESSCHARSET", "LESSCHARDEF", "LESSSECURE", "LESSEDIT",
                               "LESSBINFMT", "LESSUTFBINFMT", "LESS_IS_MORE", "LINES", "COLUMNS", "MORE"}) {
    unsetenv(variable);
  }
  return {{"TERM", "xterm-256color"}, {"HOME", home.string()}, {"LESSHISTFILE", "-"}};
}

}  // namespace bench
