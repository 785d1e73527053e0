#pragma once
// The call place of an operation, taken as a default argument so that each
// call place gets its own. Every compiler we build with (the native one and
// the WebAssembly one, whose standard library has no <source_location>)
// knows the file and line builtins; the column builtin is missing from some,
// so a place is its file and line, and every build names it alike.
#include <cstdint>

namespace console {

class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return SourceLocation(file, line);
  }

  constexpr const char* file_name() const { return file_; }
  constexpr std::uint_least32_t line() const { return line_; }

 private:
  constexpr SourceLocation(const char* file, int line) : file_(file), line_(static_cast<std::uint_least32_t>(line)) {}

  const char* file_;
  std::uint_least32_t line_;
};

}  // namespace console
