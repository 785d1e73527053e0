#include "console/tty/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/key_codes.h"

namespace console {
namespace {

// Inputs written as words: a one-byte key as its decimal code ("97"), an
// extended key as "0+" and its scan code, "break", "report row;column", and
// a pointer event as its kind and its cell ("press 16;31", "down 5;10").
std::string Describe(const std::vector<DecodedInput>& inputs) {
  std::string text;
  for (const DecodedInput& input : inputs) {
    if (!text.empty()) text += ' ';
    switch (input.kind) {
      case DecodedInput::Kind::Break: text += "break"; break;
      case DecodedInput::Kind::CursorReport:
        text += "report " + std::to_string(input.row) + ";" + std::to_string(input.column);
        break;
      case DecodedInput::Kind::Pointer: {
        static const char* const kKinds[] = {"press", "release", "up", "down", "left", "right"};
        text += std::string(kKinds[static_cast<int>(input.pointer.kind)]) + " " + std::to_string(input.pointer.row) +
                ";" + std::to_string(input.pointer.column);
        break;
      }
      case DecodedInput::Kind::Key:
        if (input.key.size() == 2 && input.key[0] == '\0') {
          text += "0+" + std::to_string(static_cast<unsigned char>(input.key[1]));
        } else {
          for (char c : input.key) text += std::to_string(static_cast<unsigned char>(c));
        }
        break;
    }
  }
  return text;
}

// Feeds all bytes, then lets any held prefix expire (as the Esc timeout would).
std::string DecodeAll(std::string_view bytes, KeyDecoder decoder = KeyDecoder()) {
  std::vector<DecodedInput> out;
  decoder.Feed(bytes, out);
  decoder.Expire(out);
  return Describe(out);
}

struct DecoderCase {
  std::string bytes;
  std::string expected;
};

TEST(KeyDecoder, MapsTerminalBytesToPcKeyStrings) {
  const std::vector<DecoderCase> cases = {
      // plain bytes
      {"a", "97"},
      {"Az~", "65 122 126"},
      {"\r", "13"},
      {"\n", "10"},  // Ctrl+J, not Enter
      {"\r\n", "13 10"},
      {"\x7f", "8"},
      {"\b", "8"},
      {"\t", "9"},
      {"\x03", "3"},
      {"\x13", "19"},
      {"\x1a", "26"},
      {"\x1c", "break"},
      {"\x1d\x1e\x1f", "29 30 31"},
      {std::string(1, '\0'), "0+3"},
      // cursor keys, CSI and SS3, with and without modifiers
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "0+72 0+80 0+77 0+75"},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", "0+72 0+80 0+77 0+75"},
      {"\x1b[1;5A", "0+72"},
      {"\x1b[1;2D", "0+75"},
      {"\x1b[1;3C", "0+77"},
      // the Home/End variants
      {"\x1b[H\x1b[F\x1bOH\x1bOF", "0+71 0+79 0+71 0+79"},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "0+71 0+79 0+71 0+79"},
      {"\x1b[1;5H", "0+71"},
      // Ins, Del, PgUp, PgDn, also modified
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0+82 0+83 0+73 0+81"},
      {"\x1b[5;5~\x1b[3;2~", "0+73 0+83"},
      // F1-F10 in their several forms
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", "0+59 0+60 0+61 0+62"},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "0+59 0+60 0+61 0+62 0+63"},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "0+64 0+65 0+66 0+67 0+68"},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "0+59 0+60 0+61 0+62 0+63"},
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;3S", "0+59 0+60 0+62"},
      // st's Delete is CSI P alone; with parameters it is a modified F1
      {"\x1b[P", "0+83"},
      // keys the PC keyboard of the programs does not have: dropped whole
      {"\x1b[23~\x1b[24~x", "120"},
      {"\x1b[Z\x1b[E\x1bOE\x1b[200~", ""},
      // Alt+letter, either case
      {"\x1bn\x1bm\x1bN\x1bM", "0+49 0+50 0+49 0+50"},
      {"\x1bq\x1bw\x1bz\x1b" "a\x1bl", "0+16 0+17 0+44 0+30 0+38"},
      // ESC O and ESC P alone are Alt+O and Alt+P
      {"\x1bO", "0+24"},
      {"\x1bP", "0+25"},
      {"\x1bOx", ""},  // an unknown SS3
      // lone Esc, and Esc before a byte that starts no sequence
      {"\x1b", "27"},
      {"\x1b\x1b", "27 27"},
      {"\x1b" "1", "27 49"},
      {"\x1b\r", "27 13"},
      {"\x1b[", ""},  // a control sequence begun, never Esc and '['
      // cursor position reports are told apart from keys
      {"\x1b[12;40R", "report 12;40"},
      {"a\x1b[35;1Rb", "97 report 35;1 98"},
      {"\x1b[5R", ""},
      // UTF-8 typed characters become code page 437, or are dropped
      {"\xc3\xa9", "130"},
      {"\xc3\x87\xc3\xbc", "128 129"},
      {"\xe2\x96\x91", "176"},
      {"\xc2\xa0", "255"},
      {"\xe2\x82\xac", ""},           // the euro sign: not in the code page
      {"\xf0\x9f\x98\x80" "a", "97"},  // an emoji
      // invalid UTF-8 is dropped, and the byte that broke it still counts
      {"\xc3" "a", "97"},
      {"\x80\xbf\xff\xfe", ""},
      {"\xc0\xaf\xe0\x80\xaf", ""},  // overlong forms
      {"\xed\xa0\x80", ""},          // a surrogate
      {"\xc3\x1b[A", "0+72"},
      // terminal strings and unknown sequences are dropped whole
      {"\x1b]0;title\x07x", "120"},
      {"\x1b]52;c;aGVsbG8=\x1b\\y", "121"},
      {"\x1bP1$r0m\x1b\\z", "122"},
      {"\x1b_hidden\x1b\\k", "107"},
      {"\x1b[?1;2c\x1b[>0;95;0c", ""},
      {"\x1b[?6;1R", ""},
      // a sequence broken by a control byte gives up, and the byte counts
      {"\x1b[1;\r", "13"},
      {"\x1b[12\x1b[B", "0+80"},
      {"\x1b]unterminated\x1bOA", "0+72"},
  };
  for (const DecoderCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.expected) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, TheTerminalsOwnKeySequencesComeFirst) {
  // As a terminfo entry might name them: some the table knows otherwise or
  // not at all.
  const std::vector<NamedKeySequence> named = {
      {"\x1b[9~", std::string(key::kHome)},   // unknown to the table
      {"\x1b[Y", std::string(key::kF1)},      // CSI Y: not a key at all there
      {"\x1bOw", std::string(key::kEnd)},     // an SS3 the table drops
      {"\x1b[[Z", std::string(key::kDelete)}, // the Linux console's shape
      {"\x1bk", std::string(key::kUp)},       // otherwise Alt+K
      {"\x1b[2~", std::string(key::kF1)},     // otherwise Ins
  };
  const std::vector<DecoderCase> cases = {
      {"\x1b[9~", "0+71"},
      {"\x1b[Y", "0+59"},
      {"\x1bOw", "0+79"},
      {"\x1b[[Z", "0+83"},
      {"\x1bk", "0+72"},
      {"\x1b[2~", "0+59"},
      // the rest still as the table says
      {"\x1bj\x1b[3~\x1b[A\x1b[[A\x1bOP", "0+36 0+83 0+72 0+59 0+59"},
      {"\x1b[9;5~\x1b[Y1", "0+59 49"},  // other parameters than the named ones: the table's meaning (none)
  };
  for (const DecoderCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes, KeyDecoder(TypedCharacters::Utf8(), named)), c.expected)
        << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, MouseReportsArePointerEventsAndNeverKeys) {
  using namespace std::string_literals;  // for the reports that hold NUL
  const std::vector<DecoderCase> cases = {
      // SGR: the primary button's press and release, the wheel's four steps
      {"\x1b[<0;31;16M", "press 16;31"},
      {"\x1b[<0;31;16m", "release 16;31"},
      {"\x1b[<64;10;5M\x1b[<65;10;5M\x1b[<66;10;5M\x1b[<67;10;5M", "up 5;10 down 5;10 left 5;10 right 5;10"},
      {"\x1b[<0;1;1M\x1b[<0;80;25M", "press 1;1 press 25;80"},
      {"a\x1b[<0;31;16Mb", "97 press 16;31 98"},
      // held modifiers change nothing
      {"\x1b[<4;31;16M\x1b[<8;31;16M\x1b[<16;31;16m\x1b[<89;2;3M", "press 16;31 press 16;31 release 16;31 down 3;2"},
      // not pointer input here: the other buttons, motion, the buttons
      // beyond, the release some terminals send after a wheel step
      {"\x1b[<1;31;16M\x1b[<2;31;16M\x1b[<2;31;16m\x1b[<1;31;16m", ""},
      {"\x1b[<32;31;16M\x1b[<35;31;16M\x1b[<96;31;16M", ""},
      {"\x1b[<128;1;1M\x1b[<129;1;1M", ""},
      // bits the protocol does not define: no press, release or wheel step
      {"\x1b[<256;30;17M\x1b[<512;30;17M\x1b[<1024;30;17M\x1b[<65536;30;17M", ""},
      {"\x1b[<256;30;17m\x1b[<259;30;17M\x1b[<320;10;5M\x1b[<4294967296;30;17M", ""},
      {"\x1b[<64;10;5m\x1b[<65;10;5m", ""},
      // off the 80 x 25 screen: a press is dropped, a wheel step counts at
      // the nearest cell
      {"\x1b[<0;81;1M\x1b[<0;1;26M\x1b[<0;0;0M\x1b[<0;200;60m", ""},
      {"\x1b[<65;200;60M\x1b[<64;0;12M", "down 25;80 up 12;80"},
      // broken SGR reports are dropped whole
      {"\x1b[<0;31M\x1b[<0;31;16;1M\x1b[<0;31;16X\x1b[<0:1;31;16M\x1b[<;;M", ""},
      {"\x1b[<0;31;16\rx", "13 120"},
      // X10: three bytes, each 32 more than its value
      {"\x1b[M ?0", "press 16;31"},
      {"\x1b[M#?0", "release 16;31"},
      {"\x1b[M`*%\x1b[Ma*%\x1b[Mb*%\x1b[Mc*%", "up 5;10 down 5;10 left 5;10 right 5;10"},
      {"\x1b[M!?0\x1b[M\"?0\x1b[M@?0\x1b[MC?0", ""},
      {"\x1b[M ?0x", "press 16;31 120"},
      // places beyond column 95 come as bytes beyond ASCII, whatever the
      // character set; NUL is a place the form cannot carry
      {"\x1b[M \x84!\x1b[M \x00!"s, ""},
      {"\x1b[Ma\x84!\x1b[Ma\x00!\x1b[M`\xff\xff"s, "down 1;80 down 1;80 up 25;80"},
      {"\x1b[M\x00?0y"s, "121"},
      // a control byte is no report byte: the report is abandoned
      {"\x1b[M \x1b[A", "0+72"},
      {"\x1b[M ?\r", "13"},
  };
  for (const DecoderCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.expected) << "bytes: " << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(DecodeAll(c.bytes, KeyDecoder(TypedCharacters::Cp437())), c.expected)
        << "code page 437, bytes: " << ::testing::PrintToString(c.bytes);
  }
  // Where the terminal's description names CSI M for a key, it is that key.
  const std::vector<NamedKeySequence> named = {{"\x1b[M", std::string(key::kF1)}};
  EXPECT_EQ(DecodeAll("\x1b[Mabc", KeyDecoder(TypedCharacters::Utf8(), named)), "0+59 97 98 99");
  // An over-long report is skipped to its end.
  EXPECT_EQ(DecodeAll("\x1b[<0;" + std::string(5000, '1') + ";16Mx"), "120");
}

TEST(KeyDecoder, AReportSplitAcrossReadsIsHeldAsAReportUntilItsEnd) {
  for (const std::string report : {"\x1b[<65;31;16M", "\x1b[Ma?0"}) {
    SCOPED_TRACE(::testing::PrintToString(report));
    KeyDecoder decoder;
    std::vector<DecodedInput> out;
    for (std::size_t i = 0; i + 1 < report.size(); ++i) {
      decoder.Feed(static_cast<std::uint8_t>(report[i]), out);
      EXPECT_TRUE(decoder.HoldingPartial());
      // "ESC [" may still begin a key's sequence; from the third byte on
      // only a report begins so.
      EXPECT_EQ(decoder.HoldingReport(), i >= 2) << "after byte " << i;
    }
    decoder.Feed(static_cast<std::uint8_t>(report.back()), out);
    EXPECT_FALSE(decoder.HoldingPartial());
    EXPECT_EQ(Describe(out), "down 16;31");

    // Given up on part-way, a report is dropped, not turned into keys.
    out.clear();
    decoder.Feed(std::string_view(report).substr(0, report.size() - 1), out);
    decoder.Expire(out);
    decoder.Feed("z", out);
    EXPECT_EQ(Describe(out), "122");
  }
  // A key's sequence is no report.
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  decoder.Feed("\x1b[1;5", out);
  EXPECT_FALSE(decoder.HoldingReport());
}

// A piece of input and the pause before it.
struct Paused {
  std::chrono::milliseconds pause;
  std::string bytes;
};

// Feeds the pieces as the caller's clock would: a pause as long as the
// decoder waits for the rest of what it holds expires that first. The input
// ends with a long pause.
std::string DecodeWithPauses(const std::vector<Paused>& pieces) {
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  for (const Paused& piece : pieces) {
    if (decoder.HoldingPartial() && piece.pause >= decoder.WaitForRest()) decoder.Expire(out);
    decoder.Feed(piece.bytes, out);
  }
  decoder.Expire(out);
  return Describe(out);
}

TEST(KeyDecoder, ABegunControlSequenceWaitsTheLongerTimeAndIsDroppedWhenItRunsOut) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    std::vector<Paused> pieces;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a report split after ESC [", {{0ms, "\x1b["}, {40ms, "<0;30;17M"}}, "press 17;30"},
      {"Down split after ESC [", {{0ms, "\x1b["}, {150ms, "B"}}, "0+80"},
      {"a modified key split in its parameters", {{0ms, "\x1b[1;5"}, {150ms, "A"}}, "0+72"},
      {"the Linux console's F1 split", {{0ms, "\x1b[["}, {150ms, "A"}}, "0+59"},
      {"the rest just in time", {{0ms, "\x1b["}, {399ms, "A"}}, "0+72"},
      {"the rest too late: the sequence is dropped, never Esc and text", {{0ms, "\x1b["}, {400ms, "B"}}, "66"},
      {"a report cut off", {{0ms, "\x1b[<0;30"}, {500ms, ";17M"}}, "59 49 55 77"},
      {"Esc and '[' typed by hand are lost", {{0ms, "\x1b"}, {20ms, "["}, {500ms, "x"}}, "120"},
      // a lone Esc and ESC O keep the short time
      {"Esc, then text", {{0ms, "\x1b"}, {40ms, "[B"}}, "27 91 66"},
      {"Esc, then the rest in time", {{0ms, "\x1b"}, {20ms, "[B"}}, "0+80"},
      {"ESC O, then text", {{0ms, "\x1bO"}, {40ms, "A"}}, "0+24 65"},
      {"ESC O, then the rest in time", {{0ms, "\x1bO"}, {20ms, "A"}}, "0+72"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeWithPauses(c.pieces), c.expected) << c.what;
  }
}

TEST(KeyDecoder, TypedCharactersAreReadInTheTerminalsCharacterSet) {
  struct Case {
    const char* what;
    TypedCharacters characters;
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Latin-1 é", TypedCharacters::ForCharacterSet("ISO-8859-1"), "\xe9", "130"},
      {"Latin-1 ß ü and a no-break space", TypedCharacters::ForCharacterSet("ISO-8859-1"), "\xdf\xfc\xa0", "225 129 255"},
      {"Latin-1 C1 controls and a sign the code page lacks", TypedCharacters::ForCharacterSet("ISO-8859-1"),
       "\x85\x9b\xbe" "a", "97"},
      {"Latin-1 keys still", TypedCharacters::ForCharacterSet("ISO-8859-1"), "\x1b[A\xe9\x7f", "0+72 130 8"},
      {"CP1252 ƒ", TypedCharacters::ForCharacterSet("CP1252"), "\x83", "159"},
      {"code page 437 bytes are the codes", TypedCharacters::Cp437(), "\x82\xb0\xff\x80", "130 176 255 128"},
      {"ASCII has nothing beyond", TypedCharacters::ForCharacterSet("ANSI_X3.4-1968"), "\xe9x", "120"},
      {"a multi-byte set's lead byte alone", TypedCharacters::ForCharacterSet("EUC-JP"), "\xa4\xa2" "b", "98"},
      {"UTF-8 as before", TypedCharacters::Utf8(), "\xc3\xa9", "130"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes, KeyDecoder(c.characters)), c.expected) << c.what;
  }
}

TEST(KeyDecoder, OverlongSequencesAreSkippedToTheirEnd) {
  const std::string longParameters(5000, '1');
  EXPECT_EQ(DecodeAll("\x1b[" + longParameters + "Ax"), "120");
  EXPECT_EQ(DecodeAll("\x1b[" + longParameters + ";" + longParameters + "R"), "");
  EXPECT_EQ(DecodeAll("\x1b]" + std::string(100000, 'x') + "\x07q"), "113");
  // Huge numbers are capped, not overflowed.
  EXPECT_EQ(DecodeAll("\x1b[99999999999;1R"), "report 99999;1");
}

TEST(KeyDecoder, HoldsPartialSequencesUntilTheyCompleteOrExpire) {
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  decoder.Feed("\x1b", out);
  EXPECT_TRUE(decoder.HoldingPartial());
  EXPECT_TRUE(out.empty());
  decoder.Feed("[", out);
  decoder.Feed("1;5", out);
  EXPECT_TRUE(decoder.HoldingPartial());
  decoder.Feed("B", out);
  EXPECT_FALSE(decoder.HoldingPartial());
  EXPECT_EQ(Describe(out), "0+80");

  // A sequence split over several reads decodes as if it came at once.
  out.clear();
  for (char c : std::string("\x1b[6~\xc3\xa9")) decoder.Feed(static_cast<std::uint8_t>(c), out);
  EXPECT_EQ(Describe(out), "0+81 130");

  // Expiry with a cut-off CSI drops it; the next byte starts afresh.
  out.clear();
  decoder.Feed("\x1b[1;", out);
  decoder.Expire(out);
  EXPECT_FALSE(decoder.HoldingPartial());
  decoder.Feed("A", out);
  EXPECT_EQ(Describe(out), "65");

  // Reset forgets a held prefix.
  out.clear();
  decoder.Feed("\x1b", out);
  decoder.Reset();
  decoder.Feed("a", out);
  EXPECT_EQ(Describe(out), "97");
}

// The forms a key string may take: one byte 1-255, or NUL and a scan code
// the PC keyboard produces for the keys the console knows.
bool AllowedKey(const std::string& key) {
  static const std::set<int> kScanCodes = [] {
    std::set<int> codes = {3, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
    for (int f = 59; f <= 68; ++f) codes.insert(f);
    for (int letter : {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47,
                       48, 49, 50}) {
      codes.insert(letter);
    }
    return codes;
  }();
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0' && kScanCodes.count(static_cast<unsigned char>(key[1])) == 1;
}

TEST(KeyDecoder, RandomBytesNeverGiveAKeyOutsideTheAllowedForms) {
  // Random bytes biased towards the ones that start and shape sequences, so
  // broken, nested and overlong escape sequences come up often.
  const std::string shaping = "\x1b[O;P]~\x07\\0123456789?R\xc3\xe2\x80\x9f<Mm";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(shaping.size()) - 1);
  std::uniform_int_distribution<int> coin(0, 2);
  std::uniform_int_distribution<int> chunkLength(1, 64);

  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  std::size_t keys = 0;
  std::size_t bytesFed = 0;
  while (bytesFed < 2'000'000) {
    std::string chunk;
    const int length = chunkLength(random);
    for (int i = 0; i < length; ++i) {
      chunk.push_back(static_cast<char>(coin(random) == 0 ? shaping[static_cast<std::size_t>(pick(random))]
                                                          : anyByte(random)));
    }
    if (coin(random) == 0) chunk += "\x1b[" + std::string(static_cast<std::size_t>(chunkLength(random)) * 8, '7');
    bytesFed += chunk.size();
    out.clear();
    decoder.Feed(chunk, out);
    if (coin(random) == 0) decoder.Expire(out);
    for (const DecodedInput& input : out) {
      if (input.kind == DecodedInput::Kind::Key) {
        ASSERT_TRUE(AllowedKey(input.key)) << "key " << ::testing::PrintToString(input.key) << " from chunk "
                                           << ::testing::PrintToString(chunk);
        ++keys;
      } else {
        ASSERT_TRUE(input.key.empty());
      }
      if (input.kind == DecodedInput::Kind::Pointer) {
        ASSERT_TRUE(input.pointer.row >= 1 && input.pointer.row <= 25 && input.pointer.column >= 1 &&
                    input.pointer.column <= 80)
            << "pointer off the screen from chunk " << ::testing::PrintToString(chunk);
      }
    }
  }
  // Plain bytes dominate the mix, so a decoder that swallowed everything
  // would be caught here.
  EXPECT_GT(keys, bytesFed / 10);
}

}  // namespace
}  // namespace console
