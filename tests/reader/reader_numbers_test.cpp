// The reader's single-precision numbers: rounding half to even, the
// whole-number test, and the conversion range -32768..32767.
#include "reader/reader_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reader/run_time_failure.h"

namespace {

TEST(ReaderNumbers, RoundsToNearestWithHalvesToEven) {
  struct Case {
    float value;
    float rounded;
  };
  // A tie goes to the even neighbour, so 44.5 gives 44 but 45.5 gives 46, while 2.4999 and 2.5001
  // are no ties. 8388607.5 is the largest float with a fraction, and 16777216 must come back
  // unchanged. For -0.5 a negative zero would also pass, as it equals 0.
  for (const Case& c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{44.5f, 44}, Case{45.5f, 46},
                        Case{15.5f, 16}, Case{16.5f, 16}, Case{17.5f, 18}, Case{7.5f, 8}, Case{6.5f, 6},
                        Case{2.4999f, 2}, Case{2.5001f, 3}, Case{-0.5f, 0}, Case{-1.5f, -2}, Case{-2.5f, -2},
                        Case{-2.6f, -3}, Case{31.4f, 31}, Case{8388607.5f, 8388608}, Case{16777216.0f, 16777216}}) {
    EXPECT_EQ(reader::RoundHalfEven(c.value), c.rounded) << c.value;
  }
}

TEST(ReaderNumbers, WholeMeansEqualToItsFloor) {
  for (float whole : {0.0f, 7.0f, -3.0f, 31.0f, 1e9f}) EXPECT_TRUE(reader::IsWholeNumber(whole)) << whole;
  // NaN belongs here because it equals nothing, its own floor included.
  for (float fraction : {7.5f, -0.25f, 31.0001f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(reader::IsWholeNumber(fraction)) << fraction;
  }
}

// Gives 0 when the conversion succeeds, so a missing failure cannot be mistaken for kOverflow.
int FailureOf(float value) {
  try {
    reader::ToWholeNumber(value);
    return 0;
  } catch (const reader::RunTimeFailure& failure) {
    return failure.number;
  }
}

TEST(ReaderNumbers, ConvertsWithinTheSixteenBitRange) {
  struct Case {
    float value;
    int whole;
  };
  // The range applies to the rounded value: -32768.5 lies below the limit but rounds to the even
  // -32768 and is accepted.
  for (const Case& c : {Case{32767.0f, 32767}, Case{32767.25f, 32767}, Case{-32768.0f, -32768},
                        Case{-32768.5f, -32768}, Case{24.5f, 24}, Case{-7.5f, -8}}) {
    EXPECT_EQ(reader::ToWholeNumber(c.value), c.whole) << c.value;
  }
}

TEST(ReaderNumbers, OverflowsOutsideTheSixteenBitRange) {
  // 32767.5 rounds up to 32768 and so overflows, although 32767.25 does not. Infinities and NaN
  // must raise the same error as large finite values.
  for (float value : {32767.5f, 32768.0f, -32769.0f, -32769.5f, 1e10f, std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(FailureOf(value), reader::kOverflow) << value;
  }
}

}  // namespace
