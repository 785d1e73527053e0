#include "console/tty/terminfo_entry.h"

#include <array>
#include <string_view>

#include "console/key_codes.h"

// Last: the terminfo header defines macros by the hundred (`columns`,
// `lines`, ...), which nothing above may see.
#include <term.h>

namespace console {
namespace {

struct KeyCapability {
  const char* name;
  std::uint8_t scanCode;
};

constexpr std::array<KeyCapability, 20> kKeyCapabilities{{
    {"kcuu1", scan::kUp},     {"kcud1", scan::kDown},   {"kcub1", scan::kLeft},   {"kcuf1", scan::kRight},
    {"khome", scan::kHome},   {"kend", scan::kEnd},     {"kpp", scan::kPageUp},   {"knp", scan::kPageDown},
    {"kich1", scan::kInsert}, {"kdch1", scan::kDelete}, {"kf1", scan::kF1},       {"kf2", scan::kF1 + 1},
    {"kf3", scan::kF1 + 2},   {"kf4", scan::kF1 + 3},   {"kf5", scan::kF1 + 4},   {"kf6", scan::kF1 + 5},
    {"kf7", scan::kF1 + 6},   {"kf8", scan::kF1 + 7},   {"kf9", scan::kF1 + 8},   {"kf10", scan::kF1 + 9},
}};

// A string capability, or nothing when the entry lacks it.
const char* StringCapability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// Escape sequences of a length keys have; a key named as a single byte
// (DEL for Delete in some entries) would take that byte from other keys.
bool UsableKeySequence(std::string_view bytes) { return bytes.size() >= 2 && bytes.size() <= 16 && bytes[0] == '\x1b'; }

}  // namespace

TerminfoEntry ReadTerminfo(const std::string& type) {
  TerminfoEntry entry;
  if (type.empty()) return entry;
  int status = 0;
  // The descriptor is only used to ask for the size, which the console asks
  // itself; none at all keeps terminfo off the terminal.
  const int result = setupterm(type.c_str(), -1, &status);
  if (result != 0) {  // OK in the curses headers
    // 1: a hardcopy terminal, known but without a screen to place a cursor on.
    entry.known = status == 1;
    if (cur_term != nullptr) del_curterm(cur_term);
    return entry;
  }
  entry.known = true;
  entry.cursorAddressing = StringCapability("cup") != nullptr && tigetflag("hc") <= 0;
  entry.colours = tigetnum("colors");
  if (entry.colours < 0) entry.colours = -1;
  entry.directColour = tigetflag("RGB") > 0;
  for (const KeyCapability& capability : kKeyCapabilities) {
    const char* value = StringCapability(capability.name);
    if (value != nullptr && UsableKeySequence(value)) entry.keys.push_back({value, key::Extended(capability.scanCode)});
  }
  del_curterm(cur_term);
  return entry;
}

}  // namespace console
