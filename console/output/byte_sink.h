#pragma once
// Where the encoder's bytes go: onto the end of a string, into a fixed
// buffer (for a signal handler, which must not allocate), or nowhere, only
// counted. Every sequence is written through one, so "how many bytes would
// that be" is answered by the very code that writes them.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace console {

class ByteSink {
 public:
  // Counts only.
  ByteSink() = default;
  // Appends to `text`.
  explicit ByteSink(std::string& text) : text_(&text) {}
  // Fills `buffer`; what does not fit is counted but dropped.
  explicit ByteSink(std::span<char> buffer) : fixed_(buffer.data()), capacity_(buffer.size()) {}

  void Put(char byte) { Put(std::string_view(&byte, 1)); }
  void Put(std::string_view bytes) {
    if (text_ != nullptr) {
      Append(bytes);
    } else if (count_ < capacity_) {
      Fill(bytes);
    }
    count_ += bytes.size();
  }
  // A number 0-99999 in decimal, without leading zeros.
  void PutNumber(int value) {
    char digits[5];
    std::size_t first = sizeof digits;
    do {
      digits[--first] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && first > 0);
    Put(std::string_view(digits + first, sizeof digits - first));
  }

  // Bytes put so far (also those a fixed buffer had no room for).
  std::size_t Count() const { return count_; }

 private:
  // Out of line, so that counting, the most frequent use, stays small.
  void Append(std::string_view bytes);
  void Fill(std::string_view bytes);

  std::string* text_ = nullptr;
  char* fixed_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
};

}  // namespace console
