#pragma once
// The break request: the one flag shared with the asynchronous side (a
// signal handler, or the terminal as it reads the break key's byte). Set at
// any moment, read and cleared only at the console's check points.
namespace console {

void RequestBreak() noexcept;      // async-signal-safe
bool BreakRequested() noexcept;
void ClearBreakRequest() noexcept;

}  // namespace console
