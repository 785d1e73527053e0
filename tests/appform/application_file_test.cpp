/*
 * Checks how an ApplicationFile gathers bytes and sends them to disk, and how platform errors
 * become failure numbers. The file tests open a path with Create, pass bytes to Write and may
 * finish with Close, comparing the return values with what has reached the disk at that moment.
 * Bytes travel in blocks of 128, so a full disk shows up when a block fills or at Close, not when
 * the first bytes are handed over. The last test feeds errno values straight to FailureNumberFor
 * and needs no file.
 */
#include "appform/application_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "appform/failure_numbers.h"
#include "tests/harness/scratch_folder.h"

namespace appform {
namespace {


TEST(ApplicationFile, WritesEachFullBlockOfOneHundredTwentyEightBytesAndTheRestAtClose) {
  harness::ScratchFolder directory;
  const std::string path = directory.File("Zendrath.app");
  ApplicationFile file;
  ASSERT_EQ(file.Create(path), kNoFailure);
  EXPECT_TRUE(std::filesystem::exists(path));

  const std::string first(127, 'a');
  ASSERT_EQ(file.Write(first), kNoFailure);
  EXPECT_EQ(std::filesystem::file_size(path), 0u) << "127 bytes stay in the buffer";

  // 127 + 2 = 129 bytes: the first 128 go out as one block and the 'c' stays behind as the start
  // of the next.
  ASSERT_EQ(file.Write("bc"), kNoFailure);
  EXPECT_EQ(harness::ReadFile(path), first + "b") << "the 128th byte sends the block";

  // The waiting 'c' and 300 more make 301 bytes, which is two blocks of 128 and 45 over, so the
  // file grows from 128 to 384.
  ASSERT_EQ(file.Write(std::string(300, 'z')), kNoFailure);
  EXPECT_EQ(std::filesystem::file_size(path), 384u) << "three whole blocks";

  // Close has to send the 45 waiting bytes, which brings the file to 429; without that the tail
  // would be lost.
  ASSERT_EQ(file.Close(), kNoFailure);
  EXPECT_EQ(harness::ReadFile(path), first + "bc" + std::string(300, 'z'));
  EXPECT_FALSE(file.IsOpen());
}

TEST(ApplicationFile, EmptiesAnExistingFileWithoutReplacingIt) {
  harness::ScratchFolder directory;
  const std::string path = directory.File("Zendrath.app");
  harness::WriteFile(path, std::string(500, 'x'));
  const std::string link = directory.File("other-name");
  // A hard link is a second name for the same file. Had Create put a new file at the path, this
  // name would still lead to the 500 old bytes.
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);

  ApplicationFile file;
  ASSERT_EQ(file.Create(path), kNoFailure);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  ASSERT_EQ(file.Write("new\r\n"), kNoFailure);
  ASSERT_EQ(file.Close(), kNoFailure);
  EXPECT_EQ(harness::ReadFile(link), "new\r\n") << "the same file was emptied and written";
}

TEST(ApplicationFile, AReadOnlyFileIsRefusedAndKeepsItsContent) {
  harness::ScratchFolder directory;
  const std::string path = directory.File("Zendrath.app");
  harness::WriteFile(path, "keep me");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

  ApplicationFile file;
  EXPECT_EQ(file.Create(path), kAccessDenied);
  EXPECT_FALSE(file.IsOpen());
  // The refusal has to come before any emptying, or the old content would be gone although Create
  // failed.
  EXPECT_EQ(harness::ReadFile(path), "keep me");
}

TEST(ApplicationFile, CreateFailuresByWhatStandsAtThePath) {
  harness::ScratchFolder directory;
  std::filesystem::create_directory(directory.Path() / "Zendrath.app");
  // The target's parent folder does not exist either, so opening through the link cannot create
  // the target.
  ASSERT_EQ(::symlink((directory.Path() / "missing" / "target").c_str(), directory.File("dangling").c_str()), 0);
  struct Case {
    std::string path;
    int failure;
  };
  const Case cases[] = {
      {directory.File("Zendrath.app"), kAccessDenied},                       // a directory of that name
      {directory.File("no-such-directory/Zendrath.app"), kPathNotFound},
      {directory.File("dangling"), kPathNotFound},                           // a link to nowhere
  };
  for (const Case& c : cases) {
    ApplicationFile file;
    EXPECT_EQ(file.Create(c.path), c.failure) << c.path;
    EXPECT_FALSE(file.IsOpen()) << c.path;
  }
}

TEST(ApplicationFile, AFullDeviceFailsWhenABlockIsSentOrAtTheClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  harness::ScratchFolder directory;
  const std::string path = directory.File("Zendrath.app");
  // /dev/full can be opened but answers a write with ENOSPC, so the failure comes from sending
  // bytes and not from Create.
  ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);

  ApplicationFile blockFails;
  ASSERT_EQ(blockFails.Create(path), kNoFailure) << "a device is opened, not emptied";
  EXPECT_EQ(blockFails.Write(std::string(127, 'a')), kNoFailure);
  EXPECT_EQ(blockFails.Write("b"), kDiskFull);

  ApplicationFile closeFails;
  ASSERT_EQ(closeFails.Create(path), kNoFailure);
  // Seven bytes do not fill a block, so nothing is sent until Close, which then has to report the
  // failure itself.
  EXPECT_EQ(closeFails.Write("short\r\n"), kNoFailure);
  EXPECT_EQ(closeFails.Close(), kDiskFull);
}

// The same errno can give different numbers at different steps: EIO is 162 at Create but 160 at
// Write or Close, and EROFS is 5 at Create but 150 at Write.
TEST(FailureNumbers, PlatformErrorsByStep) {
  struct Case {
    FileStep step;
    int error;
    int failure;
  };
  const Case cases[] = {
      {FileStep::Create, ENOENT, 3},   {FileStep::Create, ENOTDIR, 3},    {FileStep::Create, EMFILE, 4},
      {FileStep::Create, ENFILE, 4},   {FileStep::Create, EACCES, 5},     {FileStep::Create, EISDIR, 5},
      {FileStep::Create, EROFS, 5},    {FileStep::Create, EPERM, 5},      {FileStep::Write, ENOSPC, 101},
      {FileStep::Write, EDQUOT, 101},  {FileStep::Close, ENOSPC, 101},    {FileStep::Write, EFBIG, 101},
      {FileStep::Write, EROFS, 150},   {FileStep::Write, ENXIO, 152},     {FileStep::Create, ENOMEDIUM, 152},
      {FileStep::Write, EIO, 160},     {FileStep::Close, EIO, 160},       {FileStep::Create, EIO, 162},
      {FileStep::Write, EBADF, 162},   {FileStep::Create, EINVAL, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureNumberFor(c.step, c.error), c.failure)
        << "step " << static_cast<int>(c.step) << " errno " << c.error;
  }
}

}  // namespace
}  // namespace appform
