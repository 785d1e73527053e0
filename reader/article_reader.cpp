#include "article_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "console/byte_words.h"
#include "file_errors.h"
#include "run_time_failure.h"
#include "text_memory.h"

namespace reader {
namespace {
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;

// NUL, LF, CR and 26: the bytes that are not simply part of a line.
constexpr bool NeedsDecision(unsigned char byte) {
  return byte == 0 || byte == kLineFeed || byte == kCarriageReturn || byte == ArticleReader::kEndOfArticle;
}
static_assert(kLineFeed < 32 && kCarriageReturn < 32 && ArticleReader::kEndOfArticle < 32);

// The platform says "no such file" for a missing file and a missing directory
// alike; a name whose directory is not there is "Path not found".
bool DirectoryMissing(const std::string& fileName) {
  const auto slash = fileName.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat info {};
  return ::stat(fileName.substr(0, slash).c_str(), &info) != 0;
}
}  // namespace

ArticleReader::~ArticleReader() { CloseArticle(); }

void ArticleReader::OpenArticle(const std::string& fileName) {
  CloseArticle();
  int fd = -1;
  do {
    // Without O_NONBLOCK a FIFO with no writer would hold the open for ever.
    fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int openError = errno;
    if (openError == ENOENT && DirectoryMissing(fileName)) RaiseRunTimeFailure(kPathNotFound);
    RaiseRunTimeFailure(RunTimeErrorForErrno(openError, FileStep::Open));
  }
  // An article is a file. A pipe or a device (an endless one such as
  // /dev/zero, say) is refused; a directory fails on its first read.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
    ::close(fd);
    RaiseRunTimeFailure(kPathFileAccessError);
  }
  fd_ = fd;
  blockStart_ = 0;
  blockLength_ = 0;
  blockIndex_ = 0;
}

void ArticleReader::CloseArticle() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  blockLength_ = 0;
  blockIndex_ = 0;
}

bool ArticleReader::FetchNextBlock() {
  if (fd_ < 0) return false;
  // The block in hand is used up: fetch the one that follows it.
  const std::int64_t next = blockStart_ + static_cast<std::int64_t>(blockLength_);
  ssize_t got = -1;
  do {
    got = ::pread(fd_, block_.data(), block_.size(), static_cast<off_t>(next));
  } while (got < 0 && errno == EINTR);
  if (got < 0) RaiseRunTimeFailure(RunTimeErrorForErrno(errno, FileStep::Read));
  blockStart_ = next;
  blockLength_ = static_cast<std::size_t>(got);
  blockIndex_ = 0;
  return got > 0;
}

void ArticleReader::SkipNulBytes() {
  while (PeekByte() == 0) TakeByte();
}

std::string ArticleReader::NextLine() {
  std::string line;
  NextLine(line);
  return line;
}

void ArticleReader::NextLine(std::string& line) {
  line.clear();
  bool afterOrdinaryLineFeed = false;
  for (;;) {
    if (blockIndex_ == blockLength_ && !FetchNextBlock()) return;  // the physical end
    // Ordinary bytes up to the next one that needs a decision go in at once;
    // all four such bytes lie below 32, where the search stops first.
    const unsigned char* run = block_.data() + blockIndex_;
    const unsigned char* blockEnd = block_.data() + blockLength_;
    const unsigned char* stop = console::FirstBelow32(run, blockEnd);
    while (stop != blockEnd && !NeedsDecision(*stop)) stop = console::FirstBelow32(stop + 1, blockEnd);
    if (stop != run) {
      const auto length = static_cast<std::size_t>(stop - run);
      RequireTextSpace(line.size() + length);
      line.append(reinterpret_cast<const char*>(run), length);
      blockIndex_ += length;
      afterOrdinaryLineFeed = false;
      if (stop == blockEnd) continue;
    }
    const unsigned char next = *stop;
    if (next == kEndOfArticle) return;
    TakeByte();
    if (next == 0) continue;
    if (next == kCarriageReturn && !afterOrdinaryLineFeed) {
      // The usual line end, CR LF, within the block in hand.
      if (blockIndex_ < blockLength_ && block_[blockIndex_] == kLineFeed) {
        TakeByte();
        return;
      }
      TakeLineFeedAfterCarriageReturn();
      return;
    }
    RequireTextSpace(line.size() + 1);
    line.push_back(static_cast<char>(next));
    afterOrdinaryLineFeed = next == kLineFeed;
  }
}

std::string_view ArticleReader::NextLineView() {
  if (blockIndex_ < blockLength_) {
    const unsigned char* line = block_.data() + blockIndex_;
    const unsigned char* blockEnd = block_.data() + blockLength_;
    const unsigned char* stop = console::FirstBelow32(line, blockEnd);
    while (stop != blockEnd && !NeedsDecision(*stop)) stop = console::FirstBelow32(stop + 1, blockEnd);
    if (blockEnd - stop >= 2 && stop[0] == kCarriageReturn && stop[1] == kLineFeed) {
      const auto length = static_cast<std::size_t>(stop - line);
      RequireTextSpace(length);
      blockIndex_ += length + 2;
      return {reinterpret_cast<const char*>(line), length};
    }
  }
  NextLine(line_);
  return line_;
}

void ArticleReader::TakeLineFeedAfterCarriageReturn() {
  const std::int64_t afterCarriageReturn = blockStart_ + static_cast<std::int64_t>(blockIndex_);
  SkipNulBytes();
  if (PeekByte() == kLineFeed) {
    TakeByte();
    return;
  }
  // No LF: the NULs are not part of this line end, and they begin the next
  // line (or, trailing, the last one). Back to right after the CR, in the
  // block in hand when it still holds that byte.
  if (afterCarriageReturn >= blockStart_) {
    blockIndex_ = static_cast<std::size_t>(afterCarriageReturn - blockStart_);
  } else {
    blockStart_ = afterCarriageReturn;
    blockLength_ = 0;
    blockIndex_ = 0;
  }
}

void ArticleReader::Reposition(std::int32_t position) {
  if (position < 1) RaiseRunTimeFailure(kBadRecordNumber);
  blockStart_ = position - 1;
  blockLength_ = 0;
  blockIndex_ = 0;
}

std::int32_t ArticleReader::Position() const {
  const std::int64_t position = blockStart_ + static_cast<std::int64_t>(blockIndex_) + 1;
  if (position > std::numeric_limits<std::int32_t>::max()) RaiseRunTimeFailure(kOverflow);
  return static_cast<std::int32_t>(position);
}

}  // namespace reader
