#pragma once
// Gives bytes read from a terminal back to whatever reads it next, through
// TIOCSTI: the kernel takes each byte in as if it had been typed. Meant for
// a terminal still in raw mode (no echo, no signal keys, no CR mapping), so
// that what comes back is as if it had never been read.
//
// TIOCSTI adds at the end of the input queue, behind bytes already waiting
// there; those are taken out once the kernel has taken the first byte back,
// and put back after the rest, so the order is the order typed. A byte that
// arrives in the few microseconds between may land ahead of them.
//
// Kernels may refuse TIOCSTI: Linux built or set with
// dev.tty.legacy_tiocsti=0 refuses it to all but CAP_SYS_ADMIN, and every
// Linux refuses it on a terminal other than the caller's controlling one
// without CAP_SYS_ADMIN. Then nothing is given back and nothing waiting is
// touched.
#include <string_view>

namespace console {

// True when every byte of `bytes` is back in `fd`'s input queue, ahead of
// what was waiting.
bool HandBackInput(int fd, std::string_view bytes);

}  // namespace console
