// ArticleReader over any bytes: an index pass (the position before each
// line, then the line), repositioning to recorded and arbitrary positions,
// and the file shrinking under an open reader. Checked against the format:
// a line holds no NUL and no byte 26; a CR in a line directly follows a LF;
// between two recorded starts the file holds the line, NUL bytes and a CR or
// CR LF line end, nothing else; the article ends where the file ends or a
// 26 stands, right after the last line (trailing NULs make one more line);
// a recorded start read again gives the same line; positions below 1 are
// "Bad record number"; a line too long for the text memory is "Out of
// string space", and nothing else fails.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "reader/article_reader.h"
#include "reader/run_time_failure.h"

namespace {

struct Line {
  std::int32_t start;
  std::string text;
};

std::string WithoutNuls(std::string_view bytes) {
  std::string kept;
  for (char c : bytes) {
    if (c != '\0') kept.push_back(c);
  }
  return kept;
}

void CheckLineText(const std::string& text) {
  FUZZ_REQUIRE(text.size() <= 32767);
  for (std::size_t i = 0; i < text.size(); ++i) {
    FUZZ_REQUIRE(text[i] != '\0' && text[i] != '\x1a');
    if (text[i] == '\r') FUZZ_REQUIRE(i > 0 && text[i - 1] == '\n');
  }
}

// A memory file holding `bytes`, opened by name like an article.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("article", MFD_CLOEXEC)) {
    FUZZ_REQUIRE(fd_ >= 0);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
      FUZZ_REQUIRE(written > 0);
      done += static_cast<std::size_t>(written);
    }
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }
  void Truncate(std::size_t size) { FUZZ_REQUIRE(ftruncate(fd_, static_cast<off_t>(size)) == 0); }

 private:
  int fd_;
};

// Reads every line from the reading point on, as the index pass does.
// False when the text memory ran out ("Out of string space").
bool IndexFrom(reader::ArticleReader& article, std::vector<Line>& lines) {
  try {
    while (!article.AtArticleEnd()) {
      const std::int32_t start = article.Position();
      std::string text = article.NextLine();
      CheckLineText(text);
      FUZZ_REQUIRE(article.Position() > start);
      lines.push_back({start, std::move(text)});
    }
  } catch (const reader::RunTimeFailure& failure) {
    FUZZ_REQUIRE(failure.number == reader::kOutOfStringSpace);
    return false;
  }
  return true;
}

void CheckAgainstFile(const std::string& bytes, const std::vector<Line>& lines, bool complete,
                      std::int32_t endPosition) {
  // When the text memory ran out, the reading stopped inside the line after
  // the last one recorded: that line's end is unknown.
  const std::size_t checked = complete || lines.empty() ? lines.size() : lines.size() - 1;
  for (std::size_t k = 0; k < checked; ++k) {
    const auto from = static_cast<std::size_t>(lines[k].start - 1);
    const auto to = k + 1 < lines.size() ? static_cast<std::size_t>(lines[k + 1].start - 1)
                                         : static_cast<std::size_t>(endPosition - 1);
    FUZZ_REQUIRE(from < to && to <= bytes.size());
    const std::string kept = WithoutNuls(std::string_view(bytes).substr(from, to - from));
    FUZZ_REQUIRE(kept.compare(0, lines[k].text.size(), lines[k].text) == 0);
    const std::string end = kept.substr(lines[k].text.size());
    const bool last = k + 1 == lines.size();
    FUZZ_REQUIRE(end == "\r" || end == "\r\n" || (last && end.empty()));
  }
  if (!complete) return;
  // What follows the last line: the file's end or a 26, directly.
  const auto endOffset = std::min(bytes.size(), static_cast<std::size_t>(endPosition - 1));
  FUZZ_REQUIRE(endOffset == bytes.size() || bytes[endOffset] == '\x1a');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool large = input.ConsumeBool();   // repeated to beyond the text memory
  const auto probes = input.ConsumeIntegralInRange(0, 8);
  std::vector<std::int32_t> positions;
  for (int i = 0; i < probes; ++i) positions.push_back(input.ConsumeIntegralInRange<std::int32_t>(-2, 70000));
  const auto shrinkTo = input.ConsumeIntegral<std::uint16_t>();
  std::string bytes = input.ConsumeRemainingBytesAsString();
  if (large && !bytes.empty()) {
    const std::string unit = bytes;
    while (bytes.size() < 40000) bytes += unit;
  }

  MemoryFile file(bytes);
  reader::ArticleReader article;
  article.OpenArticle(file.Name());
  FUZZ_REQUIRE(article.Position() == 1);

  std::vector<Line> lines;
  const bool complete = IndexFrom(article, lines);
  CheckAgainstFile(bytes, lines, complete, article.Position());

  // Back to recorded starts: the same lines again.
  for (std::size_t k = lines.size(); k-- > 0;) {
    if (k % 3 != 0 && k + 1 != lines.size()) continue;
    article.Reposition(lines[k].start);
    FUZZ_REQUIRE(!article.AtArticleEnd());
    // Every other line as a view, which the next read leaves behind.
    FUZZ_REQUIRE((k % 2 == 0 ? std::string(article.NextLineView()) : article.NextLine()) == lines[k].text);
  }

  // Anywhere, before the start, past the end.
  for (const std::int32_t position : positions) {
    try {
      article.Reposition(position);
      FUZZ_REQUIRE(position >= 1);
      FUZZ_REQUIRE(article.Position() == position);
      if (static_cast<std::size_t>(position) > bytes.size()) FUZZ_REQUIRE(article.AtArticleEnd());
      std::vector<Line> tail;
      IndexFrom(article, tail);
    } catch (const reader::RunTimeFailure& failure) {
      FUZZ_REQUIRE(position < 1 && failure.number == reader::kBadRecordNumber);
    }
  }

  // The file shrinks while it is open: reading on finds the shorter file.
  const std::size_t newSize = std::min<std::size_t>(shrinkTo, bytes.size());
  file.Truncate(newSize);
  bytes.resize(newSize);
  for (const Line& line : lines) {
    article.Reposition(line.start);
    std::vector<Line> tail;
    const bool tailComplete = IndexFrom(article, tail);
    if (static_cast<std::size_t>(line.start) > newSize) FUZZ_REQUIRE(tail.empty());
    if (tailComplete) CheckAgainstFile(bytes, tail, true, article.Position());
    if (line.start > 64) break;  // a few are enough
  }
  article.CloseArticle();
  return 0;
}
