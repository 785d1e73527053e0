/*
 * Turns a screen model into text that can be stored and compared, and finds where two such texts
 * part. The dump functions walk the cells row by row, glyphs first and attributes after them.
 * FirstDifference works on the text alone: it cuts both dumps into lines, then derives the screen
 * row and column from the position of the first mismatch.
 */
#include "screen_dump.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "console/cp437.h"

namespace console::testing {

// A glyph may take several UTF-8 bytes, so a byte offset in this line is not a column; Characters
// recovers the columns.
std::string RowGlyphs(const ScreenModel& model, int row) {
  std::string line;
  for (int column = 1; column <= kColumns; ++column) AppendUtf8Glyph(model.Cell(row, column).character, line);
  return line;
}

std::string RowBytes(const ScreenModel& model, int row) {
  std::string line;
  for (int column = 1; column <= kColumns; ++column) line.push_back(static_cast<char>(model.Cell(row, column).character));
  return line;
}

std::string DumpGlyphs(const ScreenModel& model) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) out += RowGlyphs(model, row) + "\n";
  return out;
}

std::string DumpAttributes(const ScreenModel& model) {
  std::string out;
  // Two hex digits and the terminating NUL.
  char hex[3];
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      std::snprintf(hex, sizeof hex, "%02X", model.Cell(row, column).attribute);
      out += hex;
    }
    out += "\n";
  }
  return out;
}

std::string DumpScreen(const ScreenModel& model) { return DumpGlyphs(model) + "--\n" + DumpAttributes(model); }

namespace {

// The newline that ends the text adds no empty last line, so a full dump gives 51 lines: 25, the
// separator and 25.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits a UTF-8 line into its characters.
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    // The lead byte tells the length; continuation bytes are not checked. A character cut short at
    // the end is kept as it is, since substr stops at the end of the line.
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    out.push_back(line.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string FirstDifference(const std::string& expectedDump, const std::string& actualDump) {
  const auto expected = Lines(expectedDump);
  const auto actual = Lines(actualDump);
  // Equal counts are what allow `actual` to be indexed by the lines of `expected` below.
  if (expected.size() != actual.size()) {
    return "dumps differ in line count: expected " + std::to_string(expected.size()) + ", got " +
           std::to_string(actual.size());
  }
  const std::size_t half = expected.size() / 2;  // glyph rows, then "--", then attributes
  for (std::size_t line = 0; line < expected.size(); ++line) {
    if (expected[line] == actual[line]) continue;
    const bool attributes = line > half;
    const std::size_t row = attributes ? line - half : line + 1;
    std::size_t column = 0;
    std::string want, got;
    if (attributes) {
      // Steps by whole cells of two digits: offset 158 is column 80.
      for (std::size_t c = 0; c + 1 < expected[line].size() && c + 1 < actual[line].size(); c += 2) {
        if (expected[line].compare(c, 2, actual[line], c, 2) != 0) {
          column = c / 2 + 1;
          want = expected[line].substr(c, 2);
          got = actual[line].substr(c, 2);
          break;
        }
      }
    } else {
      const auto e = Characters(expected[line]);
      const auto a = Characters(actual[line]);
      for (std::size_t c = 0; c < e.size() || c < a.size(); ++c) {
        const std::string ec = c < e.size() ? e[c] : "<none>";
        const std::string ac = c < a.size() ? a[c] : "<none>";
        if (ec != ac) {
          column = c + 1;
          want = ec;
          got = ac;
          break;
        }
      }
    }
    return std::string(attributes ? "attribute" : "glyph") + " differs at row " + std::to_string(row) +
           ", column " + std::to_string(column) + ": expected '" + want + "', got '" + got + "'\n  expected row: " +
           expected[line] + "\n  actual row:   " + actual[line];
  }
  return {};
}

}  // namespace console::testing
