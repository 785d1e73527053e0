#pragma once
// An environment made of the variables a test names, and nothing else, for
// the parts of the console that read the environment through a lookup.
#include <map>
#include <string>
#include <utility>

#include "console/tty/terminal_profile.h"

namespace console::testing {

inline EnvironmentLookup EnvironmentOf(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

}  // namespace console::testing
