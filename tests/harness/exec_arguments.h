#pragma once
// The argument or environment array execve() takes, pointing into
// `strings` (which must outlive it), ended by a null pointer.
#include <string>
#include <vector>

namespace harness {

inline std::vector<char*> ExecArguments(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace harness
