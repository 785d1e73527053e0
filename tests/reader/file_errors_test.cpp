// The errno table: each class of refusal gets its own message, and the
// fallback differs between opening and reading.
#include "reader/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "reader/run_time_failure.h"

namespace {

using reader::FileStep;
using reader::RunTimeErrorForErrno;

// Every row is checked for both steps, so it fixes two results for one errno. ENOENT is the listed
// code whose result depends on the step: kFileNotFound while opening, kPathFileAccessError while
// reading. Those are also the two fallbacks, which the last two rows reach with codes the mapping
// does not list.
TEST(FileErrors, MapsEachClassOfRefusal) {
  struct Case {
    int errnoValue;
    int onOpen;
    int onRead;
  };
  // The columns are the errno, the number expected on opening and the number expected on reading.
  // A code added to the mapping needs both, even where they are equal as for ENOTDIR.
  const Case cases[] = {
      {ENOENT, reader::kFileNotFound, reader::kPathFileAccessError},
      {ENOTDIR, reader::kPathNotFound, reader::kPathNotFound},
      {EACCES, reader::kPathFileAccessError, reader::kPathFileAccessError},
      {EPERM, reader::kPathFileAccessError, reader::kPathFileAccessError},
      {EISDIR, reader::kPathFileAccessError, reader::kPathFileAccessError},
      {EAGAIN, reader::kPermissionDenied, reader::kPermissionDenied},
      {EBUSY, reader::kPermissionDenied, reader::kPermissionDenied},
      {ETXTBSY, reader::kPermissionDenied, reader::kPermissionDenied},
      {ENOLCK, reader::kPermissionDenied, reader::kPermissionDenied},
      {EIO, reader::kDeviceIoError, reader::kDeviceIoError},
      {ENXIO, reader::kDeviceUnavailable, reader::kDeviceUnavailable},
      {ENODEV, reader::kDeviceUnavailable, reader::kDeviceUnavailable},
      {ENOMEDIUM, reader::kDiskNotReady, reader::kDiskNotReady},
      {EMEDIUMTYPE, reader::kDiskMediaError, reader::kDiskMediaError},
      // Not in the table: the step's own fallback.
      {ENAMETOOLONG, reader::kFileNotFound, reader::kPathFileAccessError},
      {EMFILE, reader::kFileNotFound, reader::kPathFileAccessError},
  };
  for (const auto& c : cases) {
    // The errno goes into the message because every row fails at the same two source lines.
    EXPECT_EQ(RunTimeErrorForErrno(c.errnoValue, FileStep::Open), c.onOpen) << "errno " << c.errnoValue;
    EXPECT_EQ(RunTimeErrorForErrno(c.errnoValue, FileStep::Read), c.onRead) << "errno " << c.errnoValue;
  }
}

}  // namespace
