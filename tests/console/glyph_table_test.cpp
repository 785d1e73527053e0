// The glyph tables: every code of the code page reaches the terminal as its
// own picture, or as its stand-in where the character set lacks it, and
// never as a control.
#include "console/output/glyph_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/output/ascii_stand_ins.h"
#include "tests/harness/output_repertoire.h"
#include "tests/harness/terminal_emulator.h"

namespace console {
namespace {

TEST(GlyphTable, EveryCodeShowsItsGlyphAndNoControlGoesOut) {
  const GlyphTable& table = GlyphTable::Utf8();
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const std::string_view bytes = table.Bytes(byte);
    ASSERT_EQ(table.Length(byte), bytes.size()) << "code " << code;
    ASSERT_FALSE(bytes.empty()) << "code " << code;
    const auto foreign = harness::FirstForeignBytes(bytes);
    EXPECT_FALSE(foreign) << "code " << code << ": " << *foreign;
    harness::TerminalEmulator emulator;
    emulator.Feed(bytes);
    EXPECT_EQ(emulator.Cell(1, 1).glyph, Cp437ToUnicode(byte)) << "code " << code;
    EXPECT_EQ(emulator.CursorColumn(), 2) << "code " << code << " takes one cell";
  }
}

TEST(GlyphTable, CodePage437IsOneByteACellAndNeverAControl) {
  const GlyphTable& table = GlyphTable::Cp437();
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    ASSERT_EQ(table.Length(byte), 1u) << "code " << code;
    const auto sent = static_cast<std::uint8_t>(table.Bytes(byte)[0]);
    if (code < 32 || code == 127) {
      EXPECT_TRUE(sent >= 32 && sent < 127) << "code " << code << " went out as " << int{sent};
    } else {
      EXPECT_EQ(sent, code);
    }
  }
  // Read back as a code-page-437 terminal shows it.
  harness::TerminalEmulator emulator(25, 80, {ColourFormKind::Ansi16, true});
  emulator.Feed(std::string(table.Bytes(130)) + std::string(table.Bytes(219)) + std::string(table.Bytes(1)));
  EXPECT_EQ(emulator.Cell(1, 1).glyph, U'é');
  EXPECT_EQ(emulator.Cell(1, 2).glyph, U'█');
  EXPECT_EQ(emulator.CursorColumn(), 4) << "three cells for three codes";
}

// Codes of the kinds the stand-ins are named for, and the characters a set
// that lacks them shows instead.
TEST(GlyphTable, StandInsAreTheFixedAsciiOnes) {
  for (int code = 179; code <= 218; ++code) {
    const char standIn = AsciiStandIn(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(standIn == '-' || standIn == '|' || standIn == '+') << "box line " << code << ": " << standIn;
  }
  EXPECT_EQ(AsciiStandIn(196), '-');  // ─
  EXPECT_EQ(AsciiStandIn(205), '-');  // ═
  EXPECT_EQ(AsciiStandIn(179), '|');  // │
  EXPECT_EQ(AsciiStandIn(186), '|');  // ║
  EXPECT_EQ(AsciiStandIn(201), '+');  // ╔
  for (int code : {219, 220, 221, 222, 223, 254}) EXPECT_EQ(AsciiStandIn(static_cast<std::uint8_t>(code)), '#') << code;
  for (int code : {176, 177, 178}) EXPECT_EQ(AsciiStandIn(static_cast<std::uint8_t>(code)), ':') << code;
  EXPECT_EQ(AsciiStandIn(130), 'e');  // é
  EXPECT_EQ(AsciiStandIn(0), ' ');
  EXPECT_EQ(AsciiStandIn(255), ' ');
  for (int code = 0; code < 256; ++code) {
    const char standIn = AsciiStandIn(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(standIn >= 32 && standIn < 127) << "code " << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(standIn, static_cast<char>(code));
    }
  }
}

struct CharacterSetCase {
  const char* codeset;
  std::vector<std::pair<int, std::string>> glyphs;  // code, the bytes it goes out as
};

TEST(GlyphTable, OtherSetsShowWhatTheyHoldAndStandInsForTheRest) {
  const std::vector<CharacterSetCase> cases = {
      {"ISO-8859-1", {{130, "\xe9"}, {225, "\xdf"}, {196, "-"}, {219, "#"}, {176, ":"}, {255, "\xa0"}, {20, "\xb6"}}},
      {"ANSI_X3.4-1968", {{'A', "A"}, {130, "e"}, {196, "-"}, {201, "+"}, {219, "#"}, {177, ":"}, {255, " "}}},
      // KOI8-R has the box lines, but at 128-159, where an 8-bit terminal
      // takes bytes for C1 controls: they are not sent there.
      {"KOI8-R", {{196, "-"}, {179, "|"}, {224, "a"}, {'z', "z"}}},
      // CP1252 has ƒ at 0x83, in that range too.
      {"CP1252", {{159, "f"}, {130, "\xe9"}, {156, "\xa3"}}},
      // A stateful set would need escape sequences to reach its other
      // characters: they are stand-ins too.
      {"ISO-2022-JP", {{224, "a"}, {196, "-"}, {'a', "a"}}},
      {"NO-SUCH-CHARACTER-SET", {{'a', "a"}, {130, "e"}, {219, "#"}}},
  };
  for (const CharacterSetCase& c : cases) {
    const GlyphTable table = GlyphTable::ForCharacterSet(c.codeset);
    for (const auto& [code, bytes] : c.glyphs) {
      EXPECT_EQ(table.Bytes(static_cast<std::uint8_t>(code)), bytes) << c.codeset << ", code " << code;
    }
  }
}

TEST(GlyphTable, KnowsWhetherPrintableAsciiIsShownAsItself) {
  EXPECT_TRUE(GlyphTable::Utf8().PrintableAsciiAsItself());
  EXPECT_TRUE(GlyphTable::Cp437().PrintableAsciiAsItself());
  EXPECT_TRUE(GlyphTable::ForCharacterSet("ISO-8859-1").PrintableAsciiAsItself());
  EXPECT_TRUE(GlyphTable::ForCharacterSet("ANSI_X3.4-1968").PrintableAsciiAsItself());
  // UTF-7 writes '+' as "+-".
  const GlyphTable utf7 = GlyphTable::ForCharacterSet("UTF-7");
  ASSERT_NE(utf7.Bytes('+'), "+");
  EXPECT_FALSE(utf7.PrintableAsciiAsItself());
}

TEST(GlyphTable, NoSetEverSendsAControlByte) {
  for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252", "CP866", "ISO-2022-JP", "EUC-JP",
                              "SHIFT_JIS", "GB18030", "BIG5", "UTF-7", "ANSI_X3.4-1968"}) {
    const GlyphTable table = GlyphTable::ForCharacterSet(codeset);
    for (int code = 0; code < 256; ++code) {
      const std::string_view bytes = table.Bytes(static_cast<std::uint8_t>(code));
      ASSERT_FALSE(bytes.empty()) << codeset << ", code " << code;
      ASSERT_EQ(table.Length(static_cast<std::uint8_t>(code)), bytes.size());
      for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        EXPECT_FALSE(byte < 0x20 || (byte >= 0x7F && byte < 0xA0))
            << codeset << ", code " << code << " holds byte " << int{byte};
      }
    }
  }
}

}  // namespace
}  // namespace console
