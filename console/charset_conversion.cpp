#include "console/charset_conversion.h"

#include <iconv.h>

#include <array>
#include <cstdint>

namespace console {
namespace {

iconv_t Descriptor(void* stored) { return static_cast<iconv_t>(stored); }
const auto kInvalid = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));

}  // namespace

CharsetConversion::CharsetConversion(const char* from, const char* to) : descriptor_(iconv_open(to, from)) {}

CharsetConversion::~CharsetConversion() {
  if (Valid()) iconv_close(Descriptor(descriptor_));
}

bool CharsetConversion::Valid() const { return descriptor_ != kInvalid; }

std::optional<std::string> CharsetConversion::Convert(std::string_view text) {
  if (!Valid()) return std::nullopt;
  iconv(Descriptor(descriptor_), nullptr, nullptr, nullptr, nullptr);
  std::string input(text);
  std::array<char, 64> buffer{};
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = buffer.data();
  std::size_t outLeft = buffer.size();
  // Not only a refusal but any conversion iconv calls irreversible (a
  // substitute) counts as having no form.
  if (iconv(Descriptor(descriptor_), &in, &inLeft, &out, &outLeft) != 0) return std::nullopt;
  // Back to the initial shift state: a stateful set writes its escape here.
  if (iconv(Descriptor(descriptor_), nullptr, nullptr, &out, &outLeft) != 0) return std::nullopt;
  return std::string(buffer.data(), buffer.size() - outLeft);
}

}  // namespace console
