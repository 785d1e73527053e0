// The glyph table: every code of the code page reaches the terminal as its
// own picture and never as a control.
#include "console/output/glyph_table.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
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

}  // namespace
}  // namespace console
