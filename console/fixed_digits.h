#pragma once
// A number written in at least a given count of digits, zeros in front and
// hex in upper case, as printf's "%0<width>u" and "%0<width>X" write it: the
// failure reports' numbers and addresses. Without printf, whose formatter
// (floating point and all) would otherwise be most of the WebAssembly
// build's library code, for those two lines.
#include <cstddef>
#include <cstdint>
#include <string>

namespace console {

inline std::string FixedDigits(std::uint32_t value, std::size_t width, std::uint32_t base) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value != 0);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace console
