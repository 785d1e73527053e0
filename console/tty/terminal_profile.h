#pragma once
// How the console talks to this terminal: the colour form, the character
// set and the sequences of its keys, chosen once at start from the
// environment, the terminfo database and the locale.
//
// Colours, the first that applies:
//   KELVO_COLOURS (vga24, vga256, ansi16, ansi8, mono) as given;
//   vga24 when COLORTERM is "truecolor" or "24bit", or terminfo has `RGB`;
//   vga256 when terminfo gives 256 colours or more, or TERM is plain
//     "xterm" (xterm draws 256 colours whatever its entry says);
//   ansi16 when terminfo does not know TERM, or gives 16 colours or more;
//   ansi8 when it gives 8 to 15;
//   mono when it gives none.
// Characters: KELVO_CHARSET (cp437, utf8) as given; otherwise the locale's
// set (LC_ALL, LC_CTYPE, LANG): UTF-8, code page 437 (IBM437, CP437), or
// any other through iconv.
// The mouse: KELVO_MOUSE (on, off); off leaves it to the terminal (its own
// selection and scrollback), and a program that takes pointer input then
// gets none. On by default.
// A terminal that cannot place the cursor (TERM=dumb, an entry without
// `cup`) is refused; one terminfo does not know is not.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/output/colour_form.h"
#include "console/tty/key_decoder.h"
#include "console/tty/terminfo_entry.h"

namespace console {

enum class CharacterSetKind { Utf8, Cp437, Other };

struct CharacterSet {
  CharacterSetKind kind = CharacterSetKind::Utf8;
  std::string codeset = "UTF-8";  // iconv's name, for Other
  friend bool operator==(const CharacterSet&, const CharacterSet&) = default;
};

// What a person asked for; nothing: chosen from the terminal.
struct DisplaySettings {
  std::optional<ColourFormKind> colours;      // KELVO_COLOURS
  std::optional<CharacterSetKind> characters;  // KELVO_CHARSET
  bool mouseReporting = true;                  // KELVO_MOUSE
};

struct TerminalProfile {
  ColourFormKind colours = ColourFormKind::Ansi16;
  CharacterSet characters;
  std::vector<NamedKeySequence> keys;  // as terminfo names them
  bool mouseReporting = true;          // whether pointer input may turn it on
  friend bool operator==(const TerminalProfile&, const TerminalProfile&) = default;
};

// Looks up one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// KELVO_COLOURS, KELVO_CHARSET and KELVO_MOUSE, or a one-line message (no line end)
// naming the variable whose value is none of those it takes. A variable set
// to the empty string counts as not set.
std::variant<DisplaySettings, std::string> ReadDisplaySettings(const EnvironmentLookup& lookup);

ColourFormKind ChooseColourForm(const DisplaySettings& settings, std::string_view term, std::string_view colorterm,
                                const TerminfoEntry& entry);
CharacterSet ChooseCharacterSet(const DisplaySettings& settings, std::string_view codeset);

// The locale's character set as the C library names it ("UTF-8",
// "ANSI_X3.4-1968", ...). The program's own locale is left as it was. When
// the locale the environment names is not installed, the set its name
// carries ("en_US.UTF-8": "UTF-8"), since that is what the terminal uses.
std::string LocaleCodeset(const EnvironmentLookup& lookup);

// The profile, or for a terminal that cannot place the cursor the message
// that refuses it (one line).
using TerminalDescription = std::variant<TerminalProfile, std::string>;

// The whole choice from the environment (TERM, COLORTERM, the locale's
// variables), the terminfo database and the locale.
TerminalDescription DescribeTerminal(const DisplaySettings& settings, const EnvironmentLookup& lookup);

}  // namespace console
