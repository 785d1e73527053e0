#pragma once
// A terminal's description (terminal_profile.h) as bytes, for handing it
// from the process that read it to the one that uses it. The decoder takes
// only a whole message that the encoder could have written: anything cut
// short, with bytes left over or with a value no profile holds gives
// nothing.
//
// Layout: 'R' and the refusal's text; or 'P', the colour form, the kind of
// character set, the codeset, the number of key sequences and each one's
// bytes and key string, whether the mouse may report (0 or 1). Numbers are one byte; lengths and the count four,
// least significant first, and each text follows its length.
#include <optional>
#include <string>
#include <string_view>

#include "console/tty/terminal_profile.h"

namespace console {

std::string EncodeDescription(const TerminalDescription& description);
std::optional<TerminalDescription> DecodeDescription(std::string_view message);

}  // namespace console
