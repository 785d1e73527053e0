// A terminal's description as the bytes that carry it between processes:
// what goes in comes out, and nothing but a whole message is taken.
#include "console/tty/description_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

// Fields not set here keep the profile's defaults, so a field added to TerminalProfile goes
// untested by the samples until it is set here too.
TerminalProfile Profile(ColourFormKind colours, CharacterSet characters, std::vector<NamedKeySequence> keys,
                        bool mouseReporting = true) {
  TerminalProfile profile;
  profile.colours = colours;
  profile.characters = std::move(characters);
  profile.keys = std::move(keys);
  profile.mouseReporting = mouseReporting;
  return profile;
}

// Descriptions whose every field differs from the defaults somewhere.
std::vector<TerminalDescription> Samples() {
  using enum ColourFormKind;
  using enum CharacterSetKind;
  // Key strings hold NUL bytes, so they are built from a character list or with an explicit
  // length; a plain literal would end at the NUL. The 70,000-byte name would wrap to 4,464 in a
  // two-byte length.
  return {
      TerminalDescription(std::string("this terminal (TERM=dumb) cannot place the cursor")),
      TerminalDescription(std::string()),
      TerminalDescription(Profile(Ansi16, {}, {})),
      TerminalDescription(Profile(Mono, {Cp437, "IBM437"}, {{"\x1bOP", std::string{'\0', 59}}}, false)),
      TerminalDescription(Profile(Vga24, {Other, "ISO-8859-15"},
                                  {{"\x1b[A", std::string{'\0', 72}}, {std::string("\x1b\0\xff", 3), "\xff"}})),
      // A length past what two bytes can say.
      TerminalDescription(Profile(Ansi8, {Other, std::string(70'000, 'x')}, {})),
  };
}

TEST(DescriptionMessage, EveryDescriptionComesBackAsItWent) {
  for (const TerminalDescription& description : Samples()) {
    const std::optional<TerminalDescription> decoded = DecodeDescription(EncodeDescription(description));
    ASSERT_TRUE(decoded.has_value()) << EncodeDescription(description).size() << " bytes";
    EXPECT_EQ(*decoded, description);
  }
}

TEST(DescriptionMessage, AMessageCutShortOrWithBytesOverIsRefused) {
  for (const TerminalDescription& description : Samples()) {
    const std::string whole = EncodeDescription(description);
    // Trying every prefix costs the square of the size: for 70,000 bytes, about 2.4 billion bytes
    // copied. The skip also passes over the extra-byte check below.
    if (whole.size() > 1000) continue;  // the short ones cut at every byte are enough
    // Starts at 0, so the empty message is covered, and stops one short of the whole, which is
    // valid.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      EXPECT_FALSE(DecodeDescription(whole.substr(0, length))) << length << " of " << whole.size();
    }
    EXPECT_FALSE(DecodeDescription(whole + 'P'));
  }
}

TEST(DescriptionMessage, ValuesNoProfileHoldsAreRefused) {
  const std::string good = EncodeDescription(Profile(ColourFormKind::Ansi16, {}, {}));
  struct Case {
    const char* what;
    std::size_t at;
    char value;
  };
  // The offsets follow the encoder's layout: kind, colour form and character set in the first
  // three bytes, the mouse setting last. A change of layout must be carried over here.
  const Case cases[] = {
      {"an unknown kind of message", 0, 'X'},
      {"a colour form past the last", 1, 5},
      {"a character set past the last", 2, 3},
      {"a codeset longer than the message", 6, 1},
      {"a mouse setting neither 0 nor 1", good.size() - 1, 2},
  };
  // If the unaltered message were refused, every case below would pass for the wrong reason.
  ASSERT_TRUE(DecodeDescription(good));
  for (const Case& c : cases) {
    // A fresh copy each time, so exactly one byte is wrong and the refusal can be put down to it.
    std::string bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(DecodeDescription(bad)) << c.what;
  }
}

}  // namespace
}  // namespace console
