#pragma once
// Converting short texts between two character sets through iconv, each
// text on its own (the converter's shift state is reset before each one, so
// a stateful set's escape sequences would show in the result, where the
// callers refuse them). Owns its iconv descriptor.
#include <optional>
#include <string>
#include <string_view>

namespace console {

class CharsetConversion {
 public:
  // A conversion from `from` to `to` (iconv's names); `Valid` says whether
  // iconv knows both.
  CharsetConversion(const char* from, const char* to);
  ~CharsetConversion();
  CharsetConversion(const CharsetConversion&) = delete;
  CharsetConversion& operator=(const CharsetConversion&) = delete;

  bool Valid() const;
  // The whole of `text` converted, or nothing when any of it has no form in
  // the target set or is incomplete.
  std::optional<std::string> Convert(std::string_view text);

 private:
  void* descriptor_;
};

}  // namespace console
