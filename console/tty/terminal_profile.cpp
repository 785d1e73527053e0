/*
 * Settles once how to draw on and read from a terminal, or why it cannot be used.
 * ReadDisplaySettings checks the user's own choices first; DescribeTerminal then combines them
 * with the terminfo entry and the locale's codeset, and the two Choose functions let a setting win
 * over what was detected. Errors come back as strings in the variant. No state is kept between
 * calls, but LocaleCodeset briefly changes the process-wide locale.
 */
#include "console/tty/terminal_profile.h"

#include <langinfo.h>

#include <clocale>

namespace console {
namespace {

// Unset and empty both come out as an empty view, so callers test only empty(). The view borrows
// the lookup's storage.
std::string_view Value(const EnvironmentLookup& lookup, const char* name) {
  const char* value = lookup(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// Codeset names compared as the C library and iconv do: case and the
// punctuation between letters and digits do not count ("utf8" is "UTF-8").
std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') folded.push_back(static_cast<char>(c - 'a' + 'A'));
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) folded.push_back(c);
  }
  return folded;
}

// A name for a message: printable ASCII only, whatever the environment held.
std::string Printable(std::string_view text) {
  std::string shown;
  for (const char c : text) shown.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return shown;
}

}  // namespace

std::variant<DisplaySettings, std::string> ReadDisplaySettings(const EnvironmentLookup& lookup) {
  DisplaySettings settings;
  if (const std::string_view colours = Value(lookup, "KELVO_COLOURS"); !colours.empty()) {
    settings.colours = ColourFormNamed(colours);
    if (!settings.colours) {
      return "KELVO_COLOURS must be vga24, vga256, ansi16, ansi8 or mono, not \"" + Printable(colours) + "\"";
    }
  }
  if (const std::string_view characters = Value(lookup, "KELVO_CHARSET"); !characters.empty()) {
    if (characters == "cp437") {
      settings.characters = CharacterSetKind::Cp437;
    } else if (characters == "utf8") {
      settings.characters = CharacterSetKind::Utf8;
    } else {
      return "KELVO_CHARSET must be cp437 or utf8, not \"" + Printable(characters) + "\"";
    }
  }
  if (const std::string_view mouse = Value(lookup, "KELVO_MOUSE"); !mouse.empty()) {
    if (mouse != "on" && mouse != "off") return "KELVO_MOUSE must be on or off, not \"" + Printable(mouse) + "\"";
    settings.mouseReporting = mouse == "on";
  }
  return settings;
}

// An unknown entry has colours -1, so it must be caught before the last two tests, or it would end
// as Mono. A known entry with 88 colours misses 256 and gets Ansi16.
ColourFormKind ChooseColourForm(const DisplaySettings& settings, std::string_view term, std::string_view colorterm,
                                const TerminfoEntry& entry) {
  if (settings.colours) return *settings.colours;
  if (colorterm == "truecolor" || colorterm == "24bit" || entry.directColour) return ColourFormKind::Vga24;
  if (entry.colours >= 256 || term == "xterm") return ColourFormKind::Vga256;
  if (!entry.known || entry.colours >= 16) return ColourFormKind::Ansi16;
  if (entry.colours >= 8) return ColourFormKind::Ansi8;
  return ColourFormKind::Mono;
}

CharacterSet ChooseCharacterSet(const DisplaySettings& settings, std::string_view codeset) {
  // Other stands here for "no setting": ReadDisplaySettings never produces it.
  const CharacterSetKind kind = settings.characters.value_or(CharacterSetKind::Other);
  if (kind == CharacterSetKind::Cp437) return {CharacterSetKind::Cp437, "IBM437"};
  const std::string folded = Folded(codeset);
  if (kind == CharacterSetKind::Utf8 || folded == "UTF8") return {};
  if (folded == "IBM437" || folded == "CP437") return {CharacterSetKind::Cp437, "IBM437"};
  return {CharacterSetKind::Other, std::string(codeset)};
}

std::string LocaleCodeset(const EnvironmentLookup& lookup) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because later setlocale calls may overwrite the string returned.
  const std::string kept = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    // Also copied before the locale is put back, which may change what nl_langinfo points to.
    codeset = nl_langinfo(CODESET);
  } else {
    std::string_view name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = Value(lookup, variable);
      if (!name.empty()) break;
    }
    const std::size_t dot = name.find('.');
    // For "de_DE.ISO-8859-15@euro" the dot is at 5 and the @ at 17, giving 11 characters,
    // "ISO-8859-15". Without an @ the count is huge and substr stops at the end.
    codeset = dot == std::string_view::npos ? "ANSI_X3.4-1968" : std::string(name.substr(dot + 1, name.find('@') - dot - 1));
  }
  std::setlocale(LC_CTYPE, kept.c_str());
  return codeset;
}

TerminalDescription DescribeTerminal(const DisplaySettings& settings, const EnvironmentLookup& lookup) {
  const std::string term(Value(lookup, "TERM"));
  TerminfoEntry entry = ReadTerminfo(term);
  // An unset TERM gives an unknown entry, so it passes here.
  if (entry.known && !entry.cursorAddressing) {
    return "this terminal (TERM=" + Printable(term) +
           ") cannot place the cursor; run the program in one that can, such as xterm or the Linux console";
  }
  TerminalProfile profile;
  profile.colours = ChooseColourForm(settings, term, Value(lookup, "COLORTERM"), entry);
  profile.characters = ChooseCharacterSet(settings, LocaleCodeset(lookup));
  profile.keys = std::move(entry.keys);
  profile.mouseReporting = settings.mouseReporting;
  return profile;
}

}  // namespace console
