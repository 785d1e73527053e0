// The colour forms: the sequence each sends for a change of colours, the
// VGA colours they stand for, and what an erase leaves in each.
#include "console/output/colour_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/output/terminal_encoder.h"
#include "console/output/vga_palette.h"
#include "tests/harness/output_repertoire.h"
#include "tests/harness/screen_reading.h"

namespace console {
namespace {

std::string Change(ColourFormKind form, std::optional<std::uint8_t> from, std::uint8_t to) {
  std::string bytes;
  ByteSink out(bytes);
  ColourForm::Of(form).Change(from, to, out);
  return bytes;
}

struct ChangeCase {
  const char* what;
  ColourFormKind form;
  std::optional<std::uint8_t> from;  // nothing: the colours in force are unknown
  std::uint8_t to;
  const char* expected;
};

TEST(ColourForm, EachFormSaysOnlyWhatChanges) {
  using enum ColourFormKind;
  const std::vector<ChangeCase> cases = {
      {"24-bit, from unknown", Vga24, std::nullopt, 0x1F, "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
      {"24-bit, the light bar's letters", Vga24, 0x07, 0x0F, "\x1b[38;2;255;255;255m"},
      {"24-bit, the other items' letters", Vga24, 0x0F, 0x07, "\x1b[38;2;170;170;170m"},
      {"24-bit, brown background and blink", Vga24, 0x07, 0xE7, "\x1b[48;2;170;85;0;5m"},
      {"24-bit, blink off", Vga24, 0x87, 0x07, "\x1b[25m"},
      {"256, from unknown", Vga256, std::nullopt, 0x17, "\x1b[0;38;5;248;48;5;19m"},
      {"256, dark grey", Vga256, 0x07, 0x08, "\x1b[38;5;240m"},
      {"256, white", Vga256, 0x08, 0x0F, "\x1b[38;5;231m"},
      {"sixteen, yellow on cyan", Ansi16, std::nullopt, 0x3E, "\x1b[0;93;46m"},
      {"eight, white is bold grey", Ansi8, std::nullopt, 0x0F, "\x1b[0;1;37;40m"},
      {"eight, grey after white drops bold only", Ansi8, 0x0F, 0x07, "\x1b[22m"},
      {"eight, light red after red adds bold only", Ansi8, 0x04, 0x0C, "\x1b[1m"},
      {"eight, dark grey is bold black", Ansi8, 0x07, 0x08, "\x1b[1;30m"},
      {"eight, blue background blinking", Ansi8, 0x07, 0x97, "\x1b[44;5m"},
      {"mono, grey on black is plain", Mono, std::nullopt, 0x07, "\x1b[0m"},
      {"mono, the light bar is bold", Mono, 0x07, 0x0F, "\x1b[1m"},
      {"mono, a coloured background is reverse", Mono, 0x07, 0x70, "\x1b[7m"},
      {"mono, white on blue is bold reverse", Mono, std::nullopt, 0x1F, "\x1b[0;1;7m"},
      {"mono, back to plain", Mono, 0x9F, 0x07, "\x1b[22;27;25m"},
      {"mono, another dark colour looks the same", Mono, 0x07, 0x01, ""},
      {"mono, another background looks the same", Mono, 0x17, 0x47, ""},
  };
  for (const ChangeCase& c : cases) {
    const std::string bytes = Change(c.form, c.from, c.to);
    EXPECT_EQ(bytes, c.expected) << c.what;
    const auto foreign = harness::FirstForeignBytes(bytes);
    EXPECT_FALSE(foreign) << c.what << ": " << *foreign;
  }
}

TEST(ColourForm, TwentyFourBitColoursAreTheVgaCardsOwn) {
  // Foreground colour by colour, as the PC drew them.
  const char* expected[16] = {
      "0;0;0",     "0;0;170",   "0;170;0",   "0;170;170",  "170;0;0",    "170;0;170",  "170;85;0",    "170;170;170",
      "85;85;85",  "85;85;255", "85;255;85", "85;255;255", "255;85;85",  "255;85;255", "255;255;85",  "255;255;255",
  };
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint8_t attribute = AttributeFor(colour, 0);
    const std::uint8_t from = AttributeFor(colour == 7 ? 0 : 7, 0);
    EXPECT_EQ(Change(ColourFormKind::Vga24, from, attribute), std::string("\x1b[38;2;") + expected[colour] + "m")
        << "colour " << colour;
  }
}

TEST(ColourForm, TwoHundredFiftySixColoursAreTheNearestCubeAndGreyEntries) {
  for (int colour = 0; colour < 16; ++colour) {
    const int entry = harness::kVga256Entries[colour];
    EXPECT_EQ(NearestExtendedEntry(colour), entry) << "colour " << colour;
    const std::uint8_t from = AttributeFor(colour == 7 ? 0 : 7, 0);
    EXPECT_EQ(Change(ColourFormKind::Vga256, from, AttributeFor(colour, 0)),
              "\x1b[38;5;" + std::to_string(entry) + "m")
        << "colour " << colour;
  }
  // The entries themselves, as xterm defines them.
  EXPECT_EQ(ExtendedPaletteColour(16), (Rgb{0, 0, 0}));
  EXPECT_EQ(ExtendedPaletteColour(130), (Rgb{175, 95, 0}));
  EXPECT_EQ(ExtendedPaletteColour(231), (Rgb{255, 255, 255}));
  EXPECT_EQ(ExtendedPaletteColour(240), (Rgb{88, 88, 88}));
  EXPECT_EQ(ExtendedPaletteColour(255), (Rgb{238, 238, 238}));
}

TEST(ColourForm, AnEraseLeavesTheBackgroundButNeitherBlinkNorReverseVideo) {
  struct Case {
    ColourFormKind form;
    std::uint8_t attribute;
    bool erasesAs;
  };
  using enum ColourFormKind;
  const Case cases[] = {
      {Vga24, 0x17, true}, {Vga256, 0x4F, true}, {Ansi16, 0x07, true}, {Ansi8, 0x0F, true},
      {Ansi16, 0x87, false}, {Vga24, 0x97, false},  // blinking
      {Mono, 0x0F, true},  {Mono, 0x07, true},
      {Mono, 0x17, false},  // reverse video
      {Mono, 0x87, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourForm::Of(c.form).ErasesAs(c.attribute), c.erasesAs)
        << ColourFormName(c.form) << ", attribute " << int{c.attribute};
    TerminalEncoder encoder({&GlyphTable::Utf8(), &ColourForm::Of(c.form)});
    ByteSink counter;
    encoder.SetAttribute(c.attribute, counter);
    EXPECT_EQ(encoder.ErasedCell().has_value(), c.erasesAs) << ColourFormName(c.form);
  }
}

TEST(ColourForm, NamesAreThoseAPersonGives) {
  for (const ColourFormKind form : kColourForms) {
    EXPECT_EQ(ColourFormNamed(ColourFormName(form)), form);
    EXPECT_EQ(ColourForm::Of(form).Kind(), form);
  }
  EXPECT_EQ(ColourFormName(ColourFormKind::Vga256), "vga256");
  for (const char* unknown : {"", "VGA24", "vga", "ansi16 ", "256"}) {
    EXPECT_FALSE(ColourFormNamed(unknown)) << unknown;
  }
}

}  // namespace
}  // namespace console
