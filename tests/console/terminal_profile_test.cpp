// How the console picks its way of talking to a terminal: the settings a
// person gives, the colour form from TERM, COLORTERM and terminfo, the
// character set from the locale, and the terminfo entries themselves.
#include "console/tty/terminal_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <map>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/testing/environment_table.h"

namespace console {
namespace {

using testing::EnvironmentOf;

// A table test. Each environment goes through ReadDisplaySettings, which returns either the
// settings or a one-line message as text, and the refusal field says which of the two a case
// expects.
TEST(DisplaySettings, AreReadFromTheEnvironmentAndBadValuesRefused) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<ColourFormKind> colours;
    std::optional<CharacterSetKind> characters;
    std::string refusal;  // the start of the message; empty: accepted
    // The default is what a case without KELVO_MOUSE expects, so only the case that turns the
    // mouse off has to name this field.
    bool mouse = true;
  };
  // Values are matched by exact case: "off" is accepted but "OFF" is refused, and so is "ANSI16".
  // An empty value counts as not set, not as a bad one. The cases holding an escape sequence are
  // there for the raw byte check in the loop below.
  const std::vector<Case> cases = {
      {{}, std::nullopt, std::nullopt, ""},
      {{{"KELVO_MOUSE", "off"}}, std::nullopt, std::nullopt, "", false},
      {{{"KELVO_MOUSE", "on"}, {"KELVO_COLOURS", "ansi8"}}, ColourFormKind::Ansi8, std::nullopt, ""},
      {{{"KELVO_MOUSE", ""}}, std::nullopt, std::nullopt, ""},
      {{{"KELVO_MOUSE", "no"}}, std::nullopt, std::nullopt, "KELVO_MOUSE must be on or off, not \"no\""},
      {{{"KELVO_MOUSE", "OFF"}}, std::nullopt, std::nullopt, "KELVO_MOUSE must be on or off"},
      {{{"KELVO_MOUSE", "\x1b[?1000h"}}, std::nullopt, std::nullopt, "KELVO_MOUSE must be on or off"},
      {{{"KELVO_COLOURS", "vga24"}}, ColourFormKind::Vga24, std::nullopt, ""},
      {{{"KELVO_COLOURS", "mono"}, {"KELVO_CHARSET", "cp437"}}, ColourFormKind::Mono, CharacterSetKind::Cp437, ""},
      {{{"KELVO_CHARSET", "utf8"}}, std::nullopt, CharacterSetKind::Utf8, ""},
      {{{"KELVO_COLOURS", ""}, {"KELVO_CHARSET", ""}}, std::nullopt, std::nullopt, ""},  // empty: not set
      {{{"KELVO_COLOURS", "truecolor"}}, std::nullopt, std::nullopt, "KELVO_COLOURS must be vga24, vga256"},
      {{{"KELVO_COLOURS", "ANSI16"}}, std::nullopt, std::nullopt, "KELVO_COLOURS must be"},
      {{{"KELVO_CHARSET", "latin1"}}, std::nullopt, std::nullopt, "KELVO_CHARSET must be cp437 or utf8"},
      {{{"KELVO_COLOURS", "\x1b[2J"}}, std::nullopt, std::nullopt, "KELVO_COLOURS must be"},
  };
  for (const Case& c : cases) {
    const auto read = ReadDisplaySettings(EnvironmentOf(c.environment));
    const std::string what = ::testing::PrintToString(c.environment);
    if (!c.refusal.empty()) {
      // This has to be an ASSERT: std::get on the next line throws if the variant holds settings
      // instead.
      ASSERT_TRUE(std::holds_alternative<std::string>(read)) << what;
      const std::string& message = std::get<std::string>(read);
      // Only the start is compared, so a case can give as much of the message as matters to it and
      // leave the rest free.
      EXPECT_TRUE(message.starts_with(c.refusal)) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
      // Printable ASCII only. For the value "\x1b[2J" the byte 0x1B is below 0x20 and would fail
      // here, so the message has to show it in some other form. A byte from 0x80 up fails whether
      // char is signed (negative, below 0x20) or unsigned (above 0x7E).
      for (const char ch : message) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "a value's bytes shown raw: " << message;
      continue;
    }
    // The std::get in the message runs only when the assertion fails, and then the variant does
    // hold the text.
    ASSERT_TRUE(std::holds_alternative<DisplaySettings>(read)) << what << ": " << std::get<std::string>(read);
    EXPECT_EQ(std::get<DisplaySettings>(read).colours, c.colours) << what;
    EXPECT_EQ(std::get<DisplaySettings>(read).characters, c.characters) << what;
    EXPECT_EQ(std::get<DisplaySettings>(read).mouseReporting, c.mouse) << what;
  }
}

// An entry for a terminal that terminfo knows and that can place its cursor, so that the cases
// differ in colours alone. A count of -1 stands for no colours, as ReadTerminfo reports it for
// vt100.
TerminfoEntry Entry(int colours, bool directColour = false) {
  TerminfoEntry entry;
  entry.known = true;
  entry.cursorAddressing = true;
  entry.colours = colours;
  entry.directColour = directColour;
  return entry;
}

TEST(TerminalProfile, ColoursAreTheBestFormTheTerminalSaysItHas) {
  struct Case {
    const char* what;
    std::optional<ColourFormKind> asked;
    std::string term;
    std::string colorterm;
    TerminfoEntry entry;
    ColourFormKind expected;
  };
  using enum ColourFormKind;
  // The cases fix an order of precedence: the setting wins, even over a terminal with fewer
  // colours; then a COLORTERM of truecolor or 24bit, or the direct colour flag; then the count.
  // The count is not all: with 8 colours "xterm" gets Vga256, while "linux" and "mlterm" get
  // Ansi8. An entry known to have no colours gives Mono, but an empty entry gives Ansi16.
  const std::vector<Case> cases = {
      {"lxterminal, kitty, alacritty", std::nullopt, "xterm-256color", "truecolor", Entry(256), Vga24},
      {"COLORTERM=24bit", std::nullopt, "xterm-256color", "24bit", Entry(256), Vga24},
      {"terminfo's RGB flag", std::nullopt, "xterm-direct", "", Entry(0x1000000, true), Vga24},
      {"rxvt-unicode's COLORTERM is no promise of 24 bits", std::nullopt, "rxvt-unicode-256color", "rxvt-xpm",
       Entry(256), Vga256},
      {"256 colours", std::nullopt, "xterm-256color", "", Entry(256), Vga256},
      {"plain xterm, whose entry says 8", std::nullopt, "xterm", "", Entry(8), Vga256},
      {"the Linux console", std::nullopt, "linux", "", Entry(8), Ansi8},
      {"mlterm's entry", std::nullopt, "mlterm", "", Entry(8), Ansi8},
      {"16 colours", std::nullopt, "xterm-16color", "", Entry(16), Ansi16},
      {"a TERM terminfo does not know", std::nullopt, "no-such-terminal", "", TerminfoEntry{}, Ansi16},
      {"no TERM at all", std::nullopt, "", "", TerminfoEntry{}, Ansi16},
      {"a terminal without colours", std::nullopt, "vt100", "", Entry(-1), Mono},
      {"the setting above all", Mono, "xterm-256color", "truecolor", Entry(256), Mono},
      {"the setting for a terminal's own palette", Ansi16, "xterm", "", Entry(8), Ansi16},
      {"the setting asks for more than terminfo says", Vga24, "linux", "", Entry(8), Vga24},
  };
  for (const Case& c : cases) {
    DisplaySettings settings;
    settings.colours = c.asked;
    EXPECT_EQ(ChooseColourForm(settings, c.term, c.colorterm, c.entry), c.expected) << c.what;
  }
}

TEST(TerminalProfile, CharactersAreTheLocalesSetUnlessTheSettingSaysOtherwise) {
  struct Case {
    std::optional<CharacterSetKind> asked;
    std::string codeset;
    CharacterSet expected;
  };
  using enum CharacterSetKind;
  // Spellings of the two supported sets come out under one name, "utf8" as "UTF-8" and "cp437" as
  // "IBM437". Any other set keeps the name it came with and is marked Other. A setting replaces
  // both the kind and the name.
  const std::vector<Case> cases = {
      {std::nullopt, "UTF-8", {Utf8, "UTF-8"}},
      {std::nullopt, "utf8", {Utf8, "UTF-8"}},
      {std::nullopt, "IBM437", {Cp437, "IBM437"}},
      {std::nullopt, "cp437", {Cp437, "IBM437"}},
      {std::nullopt, "ISO-8859-1", {Other, "ISO-8859-1"}},
      {std::nullopt, "ANSI_X3.4-1968", {Other, "ANSI_X3.4-1968"}},
      {Cp437, "UTF-8", {Cp437, "IBM437"}},
      {Utf8, "ANSI_X3.4-1968", {Utf8, "UTF-8"}},
  };
  for (const Case& c : cases) {
    DisplaySettings settings;
    settings.characters = c.asked;
    EXPECT_EQ(ChooseCharacterSet(settings, c.codeset), c.expected) << c.codeset;
  }
}

TEST(TerminalProfile, TheLocalesSetIsReadWithoutChangingTheProgramsLocale) {
  struct Case {
    const char* lcAll;
    const char* expected;
  };
  // LC_ALL overrides LC_CTYPE and LANG, so setting it alone decides the case whatever the test
  // runner's environment holds. "ANSI_X3.4-1968" is the C library's name for ASCII. In the last
  // case the modifier from "@" on is not part of the set's name.
  const Case cases[] = {
      {"C.UTF-8", "UTF-8"},
      {"C", "ANSI_X3.4-1968"},
      {"POSIX", "ANSI_X3.4-1968"},
      // Not installed here: the set its name carries.
      {"xx_NO.ISO-8859-15", "ISO-8859-15"},
      {"xx_NO.UTF-8@euro", "UTF-8"},
  };
  for (const Case& c : cases) {
    ::setenv("LC_ALL", c.lcAll, 1);
    // Reads the real environment, where setenv has just put the value, so the lookup and the C
    // library see the same locale.
    const EnvironmentLookup lookup = [](const char* name) { return std::getenv(name); };
    EXPECT_EQ(LocaleCodeset(lookup), c.expected) << c.lcAll;
    // With a null pointer setlocale only reports the locale. A program starts in "C", so another
    // name here would mean that LocaleCodeset had switched it and not switched back.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << c.lcAll;
  }
  ::unsetenv("LC_ALL");
}

// The entries of Debian's ncurses-base, which every system has.
TEST(Terminfo, EntriesSayWhatTheTerminalsCanDo) {
  const TerminfoEntry linux = ReadTerminfo("linux");
  EXPECT_TRUE(linux.known);
  EXPECT_TRUE(linux.cursorAddressing);
  EXPECT_EQ(linux.colours, 8);
  EXPECT_FALSE(linux.directColour);
  const NamedKeySequence linuxF1{"\x1b[[A", std::string(key::kF1)};
  bool hasF1 = false;
  // Bytes and key must match in the same entry; finding each in a different one would not do.
  for (const NamedKeySequence& named : linux.keys) hasF1 = hasF1 || (named.bytes == linuxF1.bytes && named.key == linuxF1.key);
  EXPECT_TRUE(hasF1) << "the Linux console's F1";

  EXPECT_EQ(ReadTerminfo("xterm-256color").colours, 256);
  EXPECT_EQ(ReadTerminfo("xterm").colours, 8);
  EXPECT_EQ(ReadTerminfo("vt100").colours, -1);

  // Known, yet without cursor addressing: the combination that DescribeTerminal refuses in the
  // test below.
  const TerminfoEntry dumb = ReadTerminfo("dumb");
  EXPECT_TRUE(dumb.known);
  EXPECT_FALSE(dumb.cursorAddressing);

  for (const char* unknown : {"no-such-terminal", ""}) {
    const TerminfoEntry entry = ReadTerminfo(unknown);
    EXPECT_FALSE(entry.known) << unknown;
    EXPECT_TRUE(entry.keys.empty()) << unknown;
  }
  // A key that sends a single byte, such as a plain control character, must not be listed: each
  // sequence is an escape and at least one byte more.
  for (const NamedKeySequence& named : ReadTerminfo("xterm").keys) {
    EXPECT_GE(named.bytes.size(), 2u);
    EXPECT_EQ(named.bytes[0], '\x1b');
  }
}

TEST(TerminalProfile, ATerminalThatCannotPlaceTheCursorIsRefusedAnUnknownOneIsNot) {
  // TERM is the only variable given, so COLORTERM and the KELVO_ settings count as not set in this
  // test.
  const auto dumb = DescribeTerminal({}, EnvironmentOf({{"TERM", "dumb"}}));
  ASSERT_TRUE(std::holds_alternative<std::string>(dumb));
  EXPECT_NE(std::get<std::string>(dumb).find("TERM=dumb"), std::string::npos) << std::get<std::string>(dumb);
  EXPECT_NE(std::get<std::string>(dumb).find("cannot place the cursor"), std::string::npos);

  // Lacking an entry is no proof that the cursor cannot be placed, so the terminal is accepted
  // with the Ansi16 fallback.
  const auto unknown = DescribeTerminal({}, EnvironmentOf({{"TERM", "no-such-terminal"}}));
  ASSERT_TRUE(std::holds_alternative<TerminalProfile>(unknown));
  EXPECT_EQ(std::get<TerminalProfile>(unknown).colours, ColourFormKind::Ansi16);

  const auto linux = DescribeTerminal({}, EnvironmentOf({{"TERM", "linux"}}));
  ASSERT_TRUE(std::holds_alternative<TerminalProfile>(linux));
  EXPECT_EQ(std::get<TerminalProfile>(linux).colours, ColourFormKind::Ansi8);
  EXPECT_FALSE(std::get<TerminalProfile>(linux).keys.empty());
  EXPECT_TRUE(std::get<TerminalProfile>(linux).mouseReporting);

  // DescribeTerminal takes settings already read, so the mouse is switched off here directly and
  // not through KELVO_MOUSE. The default settings above leave it on.
  DisplaySettings noMouse;
  noMouse.mouseReporting = false;
  const auto offered = DescribeTerminal(noMouse, EnvironmentOf({{"TERM", "xterm-256color"}}));
  ASSERT_TRUE(std::holds_alternative<TerminalProfile>(offered));
  EXPECT_FALSE(std::get<TerminalProfile>(offered).mouseReporting);
}

}  // namespace
}  // namespace console
