/*
 * Sorts errno values into the reported failure numbers with one switch, in which Write and Close
 * always share a result and only Create is told apart.
 */
#include "failure_numbers.h"

#include <cerrno>

namespace appform {

int FailureNumberFor(FileStep step, int error) {
  const bool creating = step == FileStep::Create;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return creating ? kPathNotFound : kGeneralFailure;
    case EMFILE:
    case ENFILE:
      return creating ? kTooManyOpenFiles : kGeneralFailure;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    case EROFS:
      return creating ? kAccessDenied : kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case EMEDIUMTYPE:
      return kUnknownMedia;
    case EIO:
      return creating ? kGeneralFailure : kWriteFault;
    // Unlisted errors such as EINVAL end here, and so does 0, so the result is never kNoFailure.
    default:
      return kGeneralFailure;
  }
}

}  // namespace appform
