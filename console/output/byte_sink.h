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

  void Put(char byte) {
    if (text_ != nullptr) {
      text_->push_back(byte);
    } else if (count_ < capacity_) {
      fixed_[count_] = byte;
    }
    ++count_;
  }
  void Put(std::string_view bytes) {
    if (text_ != nullptr) {
      text_->append(bytes);
      count_ += bytes.size();
      return;
    }
    for (const char byte : bytes) Put(byte);
  }
  // A number 0-99999 in decimal, without leading zeros.
  void PutNumber(int value) {
    char digits[5];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 5);
    while (count > 0) Put(digits[--count]);
  }

  // Bytes put so far (also those a fixed buffer had no room for).
  std::size_t Count() const { return count_; }

 private:
  std::string* text_ = nullptr;
  char* fixed_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
};

}  // namespace console
