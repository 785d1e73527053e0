#include "file_errors.h"

#include <cerrno>

#include "run_time_failure.h"

// errno value                         -> run-time error
// ENOENT (open)                       -> File not found (Path not found when the file's
//                                        directory is missing: ArticleReader tells them apart)
// ENOTDIR                             -> Path not found (a directory in the name is missing or is a file)
// EAGAIN, EWOULDBLOCK, EBUSY, ETXTBSY,
// EDEADLK, ENOLCK                     -> Permission denied (a lock or sharing conflict)
// EACCES, EPERM, EISDIR, EROFS        -> Path/File access error (access refused otherwise)
// EIO                                 -> Device I/O error
// ENXIO, ENODEV                       -> Device unavailable (the device behind the name is missing)
// ENOMEDIUM                           -> Disk not ready (no medium in the drive)
// EMEDIUMTYPE                         -> Disk-media error (a medium the drive cannot read)
// anything else                       -> File not found when opening, Path/File access error when reading

namespace reader {

int RunTimeErrorForErrno(int errnoValue, FileStep step) {
  switch (errnoValue) {
    case ENOENT:
      return step == FileStep::Open ? kFileNotFound : kPathFileAccessError;
    case ENOTDIR:
      return kPathNotFound;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY:
    case EDEADLK:
    case ENOLCK:
      return kPermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return kPathFileAccessError;
    case EIO:
      return kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return kDiskNotReady;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return kDiskMediaError;
#endif
    default:
      return step == FileStep::Open ? kFileNotFound : kPathFileAccessError;
  }
}

}  // namespace reader
