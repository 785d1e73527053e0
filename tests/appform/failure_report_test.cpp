/*
 * Pins the exact text of the failure line, with the number padded to three decimal digits, the
 * location to four hex digits and CR LF at the end, and checks that the check locations differ.
 */
#include "appform/failure_report.h"

#include <gtest/gtest.h>

#include <set>

#include "appform/check_locations.h"

namespace appform {
namespace {

TEST(FailureReport, NumberInThreeDigitsAndLocationInUpperCaseHex) {
  struct Case {
    int failure;
    std::uint16_t location;
    const char* line;
  };
  const Case cases[] = {
      {5, 0x00A7, "Runtime error 005 at 0000:00A7.\r\n"},
      {101, 0x0114, "Runtime error 101 at 0000:0114.\r\n"},
      {3, 0x0000, "Runtime error 003 at 0000:0000.\r\n"},
      {162, 0xBEEF, "Runtime error 162 at 0000:BEEF.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureReportLine(c.failure, c.location), c.line);
}

TEST(CheckLocations, EveryCheckHasItsOwnValue) {
  std::set<std::uint16_t> seen = {kCreateFileCheck, kCloseFileCheck};
  for (std::uint16_t location : kAnswerWriteChecks) seen.insert(location);
  // A set drops duplicates, so two equal locations would leave it smaller than this sum.
  EXPECT_EQ(seen.size(), 2 + kAnswerWriteChecks.size());
}

}  // namespace
}  // namespace appform
