#pragma once
// How long a test waits for a program before it calls it stuck. Generous:
// the sanitizer build and a busy machine are many times slower than a
// normal run, and a wait that is met returns at once.
#include <chrono>

namespace harness {

inline constexpr std::chrono::seconds kWait{10};

}  // namespace harness
