#include "console/output/byte_sink.h"

#include <algorithm>
#include <cstring>

namespace console {

void ByteSink::Append(std::string_view bytes) {
  if (bytes.size() == 1) {
    text_->push_back(bytes[0]);
  } else {
    text_->append(bytes);
  }
}

// Plain copying, no allocation: safe in a signal handler.
void ByteSink::Fill(std::string_view bytes) {
  std::memcpy(fixed_ + count_, bytes.data(), std::min(bytes.size(), capacity_ - count_));
}

}  // namespace console
