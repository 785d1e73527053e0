#pragma once
// "Zendrath.app", the file the answers go to: created (or emptied) once,
// written through a 128-byte buffer whose full blocks go to the file as they
// gather, closed with the rest. Each step gives kNoFailure or the failure
// number of failure_numbers.h; after a failure the file is of no more use.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace appform {

inline constexpr std::string_view kApplicationFileName = "Zendrath.app";

class ApplicationFile {
 public:
  static constexpr std::size_t kBufferSize = 128;

  ApplicationFile() = default;
  // Releases the descriptor if still open; the buffer is not written then.
  ~ApplicationFile();
  ApplicationFile(const ApplicationFile&) = delete;
  ApplicationFile& operator=(const ApplicationFile&) = delete;

  int Create(const std::string& path);
  int Write(std::string_view bytes);
  // Writes the bytes still in the buffer, then closes.
  int Close();
  // For a break: writes what the buffer holds (every byte there belongs to a
  // finished answer) and closes, as far as the system lets it; nothing to
  // report, since a break ends the run without a failure report.
  void CloseAfterBreak();

  bool IsOpen() const { return descriptor_ >= 0; }

 private:
  int WriteOut(const std::uint8_t* bytes, std::size_t count);

  int descriptor_ = -1;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t buffered_ = 0;
};

}  // namespace appform
