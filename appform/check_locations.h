#pragma once
// The location printed in a failure report, one fixed value for every check
// that can find a failure, so that a report tells which step failed. The
// console steps are checked too, but they cannot fail and so need no value.
#include <array>
#include <cstdint>

namespace appform {

inline constexpr std::uint16_t kLocationSegment = 0x0000;  // the first group, always 0000

inline constexpr std::uint16_t kCreateFileCheck = 0x00A7;
// After writing answer n (1-23): index n - 1.
inline constexpr std::array<std::uint16_t, 23> kAnswerWriteChecks = {
    0x0114, 0x0142, 0x0170, 0x019E, 0x01CC, 0x01FA, 0x0228, 0x0256, 0x0284, 0x02B2, 0x02E0, 0x030E,
    0x033C, 0x036A, 0x0398, 0x03C6, 0x03F4, 0x0422, 0x0450, 0x047E, 0x04AC, 0x04DA, 0x0508,
};
inline constexpr std::uint16_t kCloseFileCheck = 0x05A3;

}  // namespace appform
