/*
 * Checks how a run-time failure is tied to the place in the source that raised it. The location
 * tests cover its printed form and how it follows from file name, line and column. The failure
 * tests run small functions that must throw, hand back the caught exception and compare its number
 * and location. For console faults, RaiseOnConsoleFaults has to be applied to the console before
 * the bad call.
 */
#include "reader/run_time_failure.h"

#include <gtest/gtest.h>

#include "console/source_location.h"

#include "console/console.h"
#include "console/testing/scripted_terminal.h"
#include "reader/console_faults.h"
#include "reader/reader_main_loop.h"
#include "reader/report_run_time_failure.h"

namespace {

using reader::CodeLocation;
using reader::LocationOf;

TEST(CodeLocation, FormatsAsTwoGroupsOfFourUpperCaseHexDigits) {
  const struct {
    CodeLocation location;
    const char* text;
  } cases[] = {
      {{0x1F3A, 0x0150}, "1F3A:0150"},
      {{0x0000, 0x0000}, "0000:0000"},
      {{0xabcd, 0x00ef}, "ABCD:00EF"},
      {{0xFFFF, 0x000A}, "FFFF:000A"},
  };
  for (const auto& c : cases) EXPECT_EQ(reader::FormatCodeLocation(c.location), c.text);
}

// Directories are ignored and the last path component counts, so a bare file name gives the same
// location as a full path.
TEST(CodeLocation, IsFixedPerCallPlaceWhereverTheSourceWasBuilt) {
  EXPECT_EQ(LocationOf("/work/main/reader/view_article.cpp", 120, 7),
            LocationOf("/home/someone/checkout/reader/view_article.cpp", 120, 7));
  EXPECT_EQ(LocationOf("view_article.cpp", 120, 7), LocationOf("/a/view_article.cpp", 120, 7));
}

TEST(CodeLocation, DiffersBetweenCallPlaces) {
  // The three variants change the line, the column or the file alone, so each inequality below
  // tests one input.
  const CodeLocation place = LocationOf("reader/view_article.cpp", 120, 7);
  const CodeLocation nextLine = LocationOf("reader/view_article.cpp", 121, 7);
  const CodeLocation sameLineLater = LocationOf("reader/view_article.cpp", 120, 12);
  const CodeLocation otherFile = LocationOf("reader/run_menu.cpp", 120, 7);
  EXPECT_NE(place, nextLine);
  EXPECT_NE(place, sameLineLater);
  EXPECT_NE(place, otherFile);
  EXPECT_EQ(place.segment, nextLine.segment) << "one source file, one segment";
  EXPECT_NE(place.segment, otherFile.segment);
}

// Both functions raise the same number from different lines, which leaves the place as the sole
// difference between their failures.
void FailHere() { reader::RaiseRunTimeFailure(reader::kFileNotFound); }
void FailThere() { reader::RaiseRunTimeFailure(reader::kFileNotFound); }

reader::RunTimeFailure Caught(void (*operation)()) {
  try {
    operation();
  } catch (const reader::RunTimeFailure& failure) {
    return failure;
  }
  // ADD_FAILURE records the error without leaving the function, so a default failure is returned
  // to let the test go on.
  ADD_FAILURE() << "the operation returned";
  return {};
}

TEST(RunTimeFailure, CarriesTheNumberAndTheRaisingPlace) {
  const auto first = Caught(FailHere);
  EXPECT_EQ(first.number, reader::kFileNotFound);
  EXPECT_EQ(Caught(FailHere).location, first.location);
  EXPECT_NE(Caught(FailThere).location, first.location);
}

// A bad console argument fails as "Illegal function call" placed at the
// caller's call, not somewhere inside the console.
reader::RunTimeFailure BadMove(console::Console& console, int row) {
  try {
    console.MoveCursor(row, 1);
  } catch (const reader::RunTimeFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "MoveCursor to row " << row << " returned";
  return {};
}

reader::RunTimeFailure BadColours(console::Console& console) {
  try {
    console.SetColours(32, 0);
  } catch (const reader::RunTimeFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "SetColours(32, 0) returned";
  return {};
}

TEST(RunTimeFailure, ConsoleFaultsAreIllegalFunctionCallsAtTheCaller) {
  console::testing::ScriptedTerminal terminal;
  console::Console console(terminal, reader::kConsoleSettings);
  reader::RaiseOnConsoleFaults(console);

  const auto move = BadMove(console, 0);
  EXPECT_EQ(move.number, reader::kIllegalFunctionCall);
  // This line is not the one that failed, so just the segment, which depends on the file, can be
  // compared.
  EXPECT_EQ(move.location.segment, LocationOf(console::SourceLocation::current()).segment) << "located in this file";
  // Rows 0 and 26 both pass through the one MoveCursor call in BadMove, so the locations match
  // although the arguments differ.
  EXPECT_EQ(BadMove(console, 26).location, move.location) << "same call place, same address";
  const auto colours = BadColours(console);
  EXPECT_EQ(colours.number, reader::kIllegalFunctionCall);
  EXPECT_NE(colours.location, move.location);
}

}  // namespace
