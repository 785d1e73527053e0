// ArticleReader over small files: where lines end, which bytes they keep,
// where each one truly starts, and how repositioning and failures behave.
#include "reader/article_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "reader/run_time_failure.h"
#include "tests/harness/scratch_folder.h"
#include "viewer_test_support.h"

namespace {

using reader::ArticleReader;
using reader::RunTimeFailure;
using harness::ScratchFolder;

// `start` is the reader's position before the line was read, counting bytes from 1. It includes
// NULs dropped from the front: in a CR LF NUL NUL b the second line starts at 4, though its b is
// byte 6.
struct Line {
  std::int32_t start;
  std::string text;
  friend bool operator==(const Line&, const Line&) = default;
};

// GoogleTest prints failing lines with this. Bytes outside 32 to 126 come out in hexadecimal, a CR
// as \xd; std::dec puts the stream back so that the next start is decimal again.
void PrintTo(const Line& line, std::ostream* out) {
  *out << "{" << line.start << ", \"";
  for (char signedC : line.text) {
    const auto c = static_cast<unsigned char>(signedC);
    if (c < 32 || c > 126) *out << "\\x" << std::hex << int{c} << std::dec;
    else *out << c;
  }
  *out << "\"}";
}

// Reads the article the way the line index does, each line as a text or
// as a view.
enum class Reading { Texts, Views };
std::vector<Line> ReadAll(ArticleReader& article, Reading reading = Reading::Texts) {
  std::vector<Line> lines;
  while (!article.AtArticleEnd()) {
    // Taken before the line is read, since reading moves the position on.
    const std::int32_t start = article.Position();
    lines.push_back({start, reading == Reading::Texts ? article.NextLine() : std::string(article.NextLineView())});
  }
  return lines;
}

// 0 means that no RunTimeFailure was thrown; exceptions of other types pass through to GoogleTest,
// which fails the test.
int FailureNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeFailure& failure) {
    return failure.number;
  }
  return 0;
}

struct FormatCase {
  const char* name;
  // Built with the s suffix where the bytes hold a NUL, as a plain literal would end at the first
  // one. Literals are split after \x1a where a following letter would be read as a further hex
  // digit.
  std::string bytes;
  std::vector<Line> lines;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class ArticleFormat : public ::testing::TestWithParam<FormatCase> {};

// The cases pin these rules. A CR ends a line and takes one LF with it, even with NULs between
// them; a second LF belongs to the next line. An LF that follows no CR is text, and so is a CR
// right after it. NULs are left out of the text, yet they can make a line: three of them alone
// give one empty line. Byte 26 ends the article, and at the start of a line it adds none.
TEST_P(ArticleFormat, SplitsLinesAndRecordsTrueStarts) {
  ScratchFolder folder{"viewer-test"};
  for (const Reading reading : {Reading::Texts, Reading::Views}) {
    ArticleReader article;
    article.OpenArticle(folder.Write("article", GetParam().bytes));
    EXPECT_EQ(ReadAll(article, reading), GetParam().lines) << (reading == Reading::Views ? "as views" : "as texts");
  }
}

using namespace std::string_literals;

// In NulBetweenCrAndLf the NUL and the LF, bytes 3 and 4, go with the CR, so b starts at 5; after
// a lone CR the NUL itself, byte 3, begins the next line. The long cases do the same across
// 512-byte blocks. NulsAcrossBlocks has its CR at 511, the NULs at 512 to 1111 and the LF at 1112,
// hence 1113; without the LF the start falls back to 512, 600 bytes before the y that settles it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleFormat,
    ::testing::Values(
        FormatCase{"CrLf", "ab\r\ncd\r\n", {{1, "ab"}, {5, "cd"}}},
        FormatCase{"LoneCr", "ab\rcd\ref", {{1, "ab"}, {4, "cd"}, {7, "ef"}}},
        FormatCase{"LoneLfIsOneLine", "ab\ncd\nef", {{1, "ab\ncd\nef"}}},
        FormatCase{"LfCrDoesNotEndALine", "ab\n\rcd\rX", {{1, "ab\n\rcd"}, {8, "X"}}},
        FormatCase{"LfsThenCrStayInTheLine", "a\n\n\rb\rc", {{1, "a\n\n\rb"}, {7, "c"}}},
        FormatCase{"CrCrGivesAnEmptyLine", "a\r\rb", {{1, "a"}, {3, ""}, {4, "b"}}},
        FormatCase{"SecondLfStartsTheNextLine", "a\r\n\nb\r", {{1, "a"}, {4, "\nb"}}},
        FormatCase{"NulInsideALineIsDropped", "a\0b\r\nc"s, {{1, "ab"}, {6, "c"}}},
        FormatCase{"NulBetweenCrAndLf", "a\r\0\nb"s, {{1, "a"}, {5, "b"}}},
        FormatCase{"NulsBeforeALine", "a\r\n\0\0b"s, {{1, "a"}, {4, "b"}}},
        FormatCase{"TrailingNulsBeginALastEmptyLine", "a\r\n\0\0"s, {{1, "a"}, {4, ""}}},
        FormatCase{"OnlyNulsAreOneEmptyLine", "\0\0\0"s, {{1, ""}}},
        FormatCase{"NulsThen26AreOneEmptyLine", "\0\0\x1a"
                                                "b"s,
                   {{1, ""}}},
        FormatCase{"NulsAfterALoneCrBeginTheNextLine", "a\r\0b"s, {{1, "a"}, {3, "b"}}},
        FormatCase{"NulsAfterAFinalLoneCrAreALine", "a\r\0"s, {{1, "a"}, {3, ""}}},
        FormatCase{"Byte26EndsMidLine", "a\r\nb\x1a"
                                        "c\r\n",
                   {{1, "a"}, {4, "b"}}},
        FormatCase{"Byte26AtLineStart", "a\r\n\x1a"
                                        "b",
                   {{1, "a"}}},
        FormatCase{"Byte26First", "\x1a"
                                  "abc",
                   {}},
        FormatCase{"Empty", "", {}},
        FormatCase{"NoFinalLineEnd", "a\r\nlast", {{1, "a"}, {4, "last"}}},
        FormatCase{"FinalLoneCr", "a\r", {{1, "a"}}},
        FormatCase{"CrLfAcrossBlocks", std::string(511, 'x') + "\r\ny", {{1, std::string(511, 'x')}, {514, "y"}}},
        FormatCase{"LfCrAcrossBlocks", std::string(511, 'x') + "\n\rq\rz",
                   {{1, std::string(511, 'x') + "\n\rq"}, {516, "z"}}},
        FormatCase{"NulsAcrossBlocks", std::string(510, 'x') + "\r"s + std::string(600, '\0') + "\ny",
                   {{1, std::string(510, 'x')}, {1113, "y"}}},
        FormatCase{"NulsAcrossBlocksWithoutLf", std::string(510, 'x') + "\r"s + std::string(600, '\0') + "y",
                   {{1, std::string(510, 'x')}, {512, "y"}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Runs of ordinary bytes go by several at a time: a byte that ends or
// breaks one is seen wherever in the run it falls, and blanks, 127 and the
// bytes of 128 and above are ordinary.
TEST(ArticleReader, ALineEndOrNulIsSeenWhereverItFallsInARun) {
  const std::string ordinary = " \x7f\x80\xff\xdb x!";
  auto run = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += ordinary[i % ordinary.size()];
    return text;
  };
  // Shifting the special byte through 18 positions makes it fall at different places of a run,
  // however many bytes are taken in one step.
  for (std::size_t offset = 0; offset <= 17; ++offset) {
    const std::string before = run(offset);
    const std::string after = run(20);
    const auto next = static_cast<std::int32_t>(offset);
    // With `offset` bytes in front, CR and LF are bytes offset + 1 and offset + 2, so the next
    // line starts at offset + 3. In the NUL case the NUL, 20 bytes of text and CR LF take 23
    // bytes, so z is at offset + 24. Byte 26 at offset 0 leaves no line at all.
    const struct {
      const char* what;
      std::string bytes;
      std::vector<Line> lines;
    } cases[] = {
        {"CR LF", before + "\r\n" + after, {{1, before}, {next + 3, after}}},
        {"NUL", before + "\0"s + after + "\r\nz", {{1, before + after}, {next + 24, "z"}}},
        {"lone LF", before + "\n" + after + "\r", {{1, before + "\n" + after}}},
        {"26", before + "\x1a" + after, offset == 0 ? std::vector<Line>{} : std::vector<Line>{{1, before}}},
    };
    for (const auto& c : cases) {
      ScratchFolder folder{"viewer-test"};
      for (const Reading reading : {Reading::Texts, Reading::Views}) {
        ArticleReader article;
        article.OpenArticle(folder.Write("article", c.bytes));
        EXPECT_EQ(ReadAll(article, reading), c.lines) << c.what << " after " << offset << " ordinary bytes";
      }
    }
  }
}

TEST(ArticleReader, RepositionReadsFromTheGivenByte) {
  ScratchFolder folder{"viewer-test"};
  ArticleReader article;
  article.OpenArticle(folder.Write("article", "ab\r\ncd\r\nef"));
  EXPECT_EQ(article.NextLine(), "ab");
  EXPECT_EQ(article.NextLine(), "cd");
  // Back into the block already in hand: it is dropped and read afresh.
  article.Reposition(1);
  EXPECT_EQ(article.Position(), 1);
  EXPECT_EQ(article.NextLine(), "ab");
  article.Reposition(6);
  EXPECT_EQ(article.NextLine(), "d");
  EXPECT_EQ(article.NextLine(), "ef");
  EXPECT_TRUE(article.AtArticleEnd());
  // Moving back to byte 9, the e, takes the reader off the end it had reached.
  article.Reposition(9);
  EXPECT_FALSE(article.AtArticleEnd());
  EXPECT_EQ(article.NextLine(), "ef");
}

TEST(ArticleReader, RepositionPastTheEndIsAtTheEnd) {
  ScratchFolder folder{"viewer-test"};
  ArticleReader article;
  article.OpenArticle(folder.Write("article", "ab\r\n"));
  // The file has four bytes; a position past them is no failure but simply the end.
  article.Reposition(1000);
  EXPECT_TRUE(article.AtArticleEnd());
}

TEST(ArticleReader, RepositionBelowOneIsBadRecordNumber) {
  ScratchFolder folder{"viewer-test"};
  ArticleReader article;
  article.OpenArticle(folder.Write("article", "ab\r\n"));
  // Positions count from 1, so 0 is the first one refused; INT32_MIN is the value from which 1
  // cannot be subtracted without overflow.
  for (std::int32_t position : {0, -1, INT32_MIN}) {
    EXPECT_EQ(FailureNumber([&] { article.Reposition(position); }), reader::kBadRecordNumber) << position;
  }
}

TEST(ArticleReader, AddressesFilesBeyond32767Bytes) {
  ScratchFolder folder{"viewer-test"};
  const std::string text = viewer_test::NumberedLines(5000);  // about 50 kB
  ArticleReader article;
  article.OpenArticle(folder.Write("article", text));
  const auto lines = ReadAll(article);
  ASSERT_EQ(lines.size(), 5000u);
  for (int number : {1, 3000, 4999, 5000}) {
    const std::string expected = "line " + std::to_string(number);
    const auto& line = lines[static_cast<std::size_t>(number - 1)];
    EXPECT_EQ(line.text, expected);
    EXPECT_EQ(line.start, static_cast<std::int32_t>(text.find(expected + "\r") + 1));
    article.Reposition(line.start);
    EXPECT_EQ(article.NextLine(), expected);
  }
  EXPECT_GT(lines[4998].start, 32767);
}

TEST(ArticleReader, LineLengthIsBoundByTheTextMemory) {
  ScratchFolder folder{"viewer-test"};
  ArticleReader article;
  // 32767 characters are the longest line still given, its CR LF not counted. The second file has
  // 32808 bytes, but it is the 32768 left without the NULs that break the limit, by one.
  article.OpenArticle(folder.Write("fits", std::string(32767, 'a') + "\r\nb"));
  EXPECT_EQ(article.NextLine().size(), 32767u);
  EXPECT_EQ(article.NextLine(), "b");

  // No CR at all, NUL bytes not counted: the line exceeds 32767 characters.
  article.OpenArticle(folder.Write("too-long", std::string(40, '\0') + std::string(32768, 'a')));
  EXPECT_EQ(FailureNumber([&] { article.NextLine(); }), reader::kOutOfStringSpace);
}

TEST(ArticleReader, OpenFailuresNameTheirCause) {
  ScratchFolder folder{"viewer-test"};
  const std::string plainFile = folder.Write("plain", "x");
  struct Case {
    std::string name;
    int number;
  };
  // For the first two the system gives the same error, ENOENT, so the reader has to tell a missing
  // file from a missing folder. In the third a plain file stands where a folder is needed.
  const std::vector<Case> cases = {
      {folder.File("missing"), reader::kFileNotFound},
      {folder.File("no-such-folder/kelvo002.001"), reader::kPathNotFound},
      {plainFile + "/kelvo002.001", reader::kPathNotFound},
  };
  for (const auto& c : cases) {
    ArticleReader article;
    EXPECT_EQ(FailureNumber([&] { article.OpenArticle(c.name); }), c.number) << c.name;
  }
}

TEST(ArticleReader, ReadingAFolderIsAccessRefused) {
  ScratchFolder folder{"viewer-test"};
  ArticleReader article;
  // Opening the folder itself succeeds; the failure comes with the first read, here the one behind
  // AtArticleEnd.
  article.OpenArticle(folder.File("."));
  EXPECT_EQ(FailureNumber([&] { article.AtArticleEnd(); }), reader::kPathFileAccessError);
}

TEST(ArticleReader, APipeOrADeviceIsRefusedAtOnce) {
  ScratchFolder folder{"viewer-test"};
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // no writer: a plain open would wait for one
  const std::string device = folder.File("zero");
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);  // endless NUL bytes
  for (const std::string& path : {fifo, device}) {
    ArticleReader article;
    EXPECT_EQ(FailureNumber([&] { article.OpenArticle(path); }), reader::kPathFileAccessError) << path;
  }
}

TEST(ArticleReader, UnreadableFileIsAccessRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ScratchFolder folder{"viewer-test"};
  const std::string file = folder.Write("locked", "x\r\n");
  ::chmod(file.c_str(), 0);
  ArticleReader article;
  EXPECT_EQ(FailureNumber([&] { article.OpenArticle(file); }), reader::kPathFileAccessError);
}

TEST(ArticleReader, ReleasesTheFileOnCloseAndOnDestruction) {
  ScratchFolder folder{"viewer-test"};
  const std::string file = folder.Write("article", "a\r\n");
  const int before = viewer_test::OpenDescriptorCount();
  {
    ArticleReader article;
    article.OpenArticle(file);
    EXPECT_EQ(viewer_test::OpenDescriptorCount(), before + 1);
    article.CloseArticle();
    EXPECT_EQ(viewer_test::OpenDescriptorCount(), before);
    // Left open: the closing brace runs the destructor, which has to give the descriptor back.
    article.OpenArticle(file);
  }
  EXPECT_EQ(viewer_test::OpenDescriptorCount(), before);
}

}  // namespace
