#pragma once
// The file side of the viewer: reads an article file line by line.
//
// Format: bytes of code page 437. A CR ends a line; a LF right after that CR
// belongs to the line end, and so do NUL bytes between the two (CR NUL LF is
// one line end). Any other LF is an ordinary character, and so is a CR that
// directly follows such a LF (LF CR never ends a line). NUL bytes belong to
// no line and are skipped wherever they stand, but they are bytes of the
// article: whatever follows the last line end, NULs alone included, begins
// one more line. Byte 26 and the physical end of the file end the article;
// the last line needs no line end.
//
// The file is read in blocks of 512 bytes; Reposition drops the block in hand
// and the next read fetches the block at the new position. Positions are
// 1-based, 32-bit.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace reader {

class ArticleReader {
 public:
  static constexpr std::size_t kBlockSize = 512;
  static constexpr int kEndOfArticle = 26;

  ArticleReader() = default;
  ~ArticleReader();
  ArticleReader(const ArticleReader&) = delete;
  ArticleReader& operator=(const ArticleReader&) = delete;

  // Opens an existing file read-only; the reading point is position 1.
  void OpenArticle(const std::string& fileName);
  // True when no byte follows the reading point or the next byte is 26;
  // nothing is taken.
  bool AtArticleEnd() {
    const int next = PeekByte();
    return next < 0 || next == kEndOfArticle;
  }
  // The next line without its line end and without NUL bytes; the reading
  // point moves past the line end. A line beyond the text memory ends the
  // run with "Out of string space".
  std::string NextLine();
  // The same into `line`, whose storage is reused: a page read line by line
  // then allocates nothing.
  void NextLine(std::string& line);
  // The same as a view, valid until the next read or move: into the block in
  // hand when the line lies in it whole with its CR LF and holds no NUL (most
  // lines), otherwise into a line the reader keeps.
  std::string_view NextLineView();
  // The next byte read is the one at `position`; past the end is accepted,
  // below 1 is "Bad record number".
  void Reposition(std::int32_t position);
  // Position of the next byte to be read: before a NextLine this is the true
  // start of the line it returns, the value the line index records.
  std::int32_t Position() const;
  void CloseArticle();

 private:
  // The byte at the reading point, or -1 at the physical end.
  int PeekByte() {
    if (blockIndex_ < blockLength_) return block_[blockIndex_];
    return FetchNextBlock() ? block_[0] : -1;
  }
  // The block that follows the one in hand; false at the physical end.
  bool FetchNextBlock();
  void TakeByte() { ++blockIndex_; }
  void SkipNulBytes();
  // After a CR: takes a LF that follows it, NULs between included; without
  // one the reading point stays right after the CR.
  void TakeLineFeedAfterCarriageReturn();

  int fd_ = -1;
  std::array<unsigned char, kBlockSize> block_{};
  std::size_t blockLength_ = 0;  // bytes held in block_
  std::size_t blockIndex_ = 0;   // reading point within block_
  std::int64_t blockStart_ = 0;  // file offset (0-based) of block_[0]
  std::string line_;             // NextLineView's line when not in the block
};

}  // namespace reader
