// Creating: an existing file of the name is opened and emptied in place, a
// missing one created. A file whose permission bits forbid writing to
// everyone is refused before it is emptied, also for a user (root) whom the
// system would let write it: the applicant marked it read-only, and that
// refusal is access denied. Devices (a link to /dev/full, say) are opened as
// they are, without truncating.
#include "application_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure_numbers.h"

namespace appform {

ApplicationFile::~ApplicationFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

int ApplicationFile::Create(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0 && errno == EEXIST) {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return FailureNumberFor(FileStep::Create, errno);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
      const int error = errno;
      ::close(descriptor);
      return FailureNumberFor(FileStep::Create, error);
    }
    if (S_ISREG(status.st_mode)) {
      const bool readOnly = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
      if (readOnly || ::ftruncate(descriptor, 0) != 0) {
        const int error = readOnly ? EACCES : errno;
        ::close(descriptor);
        return FailureNumberFor(FileStep::Create, error);
      }
    }
  }
  if (descriptor < 0) return FailureNumberFor(FileStep::Create, errno);
  descriptor_ = descriptor;
  buffered_ = 0;
  return kNoFailure;
}

int ApplicationFile::Write(std::string_view bytes) {
  for (char byte : bytes) {
    buffer_[buffered_++] = static_cast<std::uint8_t>(byte);
    if (buffered_ == kBufferSize) {
      buffered_ = 0;
      if (const int failure = WriteOut(buffer_.data(), kBufferSize); failure != kNoFailure) return failure;
    }
  }
  return kNoFailure;
}

int ApplicationFile::Close() {
  int failure = kNoFailure;
  if (buffered_ > 0) {
    failure = WriteOut(buffer_.data(), buffered_);
    buffered_ = 0;
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0 && failure == kNoFailure && errno != EINTR) {
    failure = FailureNumberFor(FileStep::Close, errno);
  }
  return failure;
}

void ApplicationFile::CloseAfterBreak() {
  if (descriptor_ < 0) return;
  if (buffered_ > 0) WriteOut(buffer_.data(), buffered_);
  buffered_ = 0;
  ::close(descriptor_);
  descriptor_ = -1;
}

int ApplicationFile::WriteOut(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor_, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return FailureNumberFor(FileStep::Write, errno);
    }
    if (written == 0) return kDiskFull;  // nothing stored, no reason given
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return kNoFailure;
}

}  // namespace appform
