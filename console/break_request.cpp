#include "console/break_request.h"

#include <csignal>

namespace console {
namespace {
volatile std::sig_atomic_t breakRequest = 0;
}

void RequestBreak() noexcept { breakRequest = 1; }
bool BreakRequested() noexcept { return breakRequest != 0; }
void ClearBreakRequest() noexcept { breakRequest = 0; }

}  // namespace console
