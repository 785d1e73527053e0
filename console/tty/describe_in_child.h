#pragma once
// The terminal's description read in a short-lived child process, which
// hands it back through a pipe (description_message.h). Reading terminfo
// (its entry reader alone takes 32 kB of stack) and probing the locale
// leave tens of kilobytes of heap and stack touched for the rest of a
// process's life; done in a child they go with it, which counts when a
// host serves a thousand readers at once. Where no child can be made, or it
// hands back nothing whole (it died, say), the description is read in this
// process instead, as it would have been.
//
// Call it while the process has one thread: the child is a plain fork.
#include <functional>

#include "console/tty/terminal_profile.h"

namespace console {

TerminalDescription DescribeInChild(const std::function<TerminalDescription()>& describe);

}  // namespace console
