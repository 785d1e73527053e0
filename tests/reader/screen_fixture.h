#pragma once
// Golden screens kept as readable dumps in fixtures/ (25 glyph lines, "--",
// 25 attribute lines). On a mismatch the actual dump is written beside the
// test binary as <name>.actual, so a reviewer can diff it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/testing/screen_dump.h"

namespace reader::testing {

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(FIXTURE_DIR) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline ::testing::AssertionResult ScreenMatchesFixture(const console::ScreenModel& model, const std::string& name) {
  const std::string expected = ReadFixture(name);
  if (expected.empty()) return ::testing::AssertionFailure() << "fixture " << name << " is missing or empty";
  const std::string actual = console::testing::DumpScreen(model);
  const std::string difference = console::testing::FirstDifference(expected, actual);
  if (difference.empty()) return ::testing::AssertionSuccess();
  std::ofstream(name + ".actual") << actual;
  return ::testing::AssertionFailure() << name << ": " << difference << "\n  (actual screen written to " << name
                                       << ".actual)";
}

}  // namespace reader::testing
