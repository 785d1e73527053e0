#pragma once
// One select-graphic-rendition sequence, built parameter by parameter: the
// introducer before the first, semicolons between, the final `m` at the end;
// nothing at all when no parameter was added.
#include <initializer_list>

#include "console/output/byte_sink.h"

namespace console {

class SgrSequence {
 public:
  explicit SgrSequence(ByteSink& out) : out_(out) {}
  SgrSequence(const SgrSequence&) = delete;
  SgrSequence& operator=(const SgrSequence&) = delete;
  ~SgrSequence() {
    if (started_) out_.Put('m');
  }

  void Add(std::initializer_list<int> parameters) {
    for (const int parameter : parameters) {
      out_.Put(started_ ? std::string_view(";") : std::string_view("\x1b["));
      started_ = true;
      out_.PutNumber(parameter);
    }
  }

 private:
  ByteSink& out_;
  bool started_ = false;
};

}  // namespace console
