#pragma once
// Readable pictures of a screen model for golden tests: 25 lines of glyphs
// (UTF-8) followed by 25 lines of attributes in hex, one pair of digits a cell.
#include <string>

#include "console/model/screen_model.h"

namespace console::testing {

std::string DumpGlyphs(const ScreenModel& model);
std::string DumpAttributes(const ScreenModel& model);
// Glyphs, a line "--", then attributes.
std::string DumpScreen(const ScreenModel& model);
// Glyphs of one row (UTF-8), 80 of them.
std::string RowGlyphs(const ScreenModel& model, int row);
// The model's text of one row as code-page-437 bytes.
std::string RowBytes(const ScreenModel& model, int row);
// Empty when equal; otherwise names the first differing cell (row, column,
// expected and actual glyph and attribute). Both dumps as DumpScreen makes them.
std::string FirstDifference(const std::string& expectedDump, const std::string& actualDump);

}  // namespace console::testing
