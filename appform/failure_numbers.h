#pragma once
// The failure numbers the application program reports, and how the
// platform's file errors map onto them.
namespace appform {

inline constexpr int kNoFailure = 0;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskFull = 101;
// Device failures: 150 plus the device's critical-error code (0-12).
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kUnknownMedia = 157;
inline constexpr int kWriteFault = 160;
inline constexpr int kGeneralFailure = 162;

enum class FileStep { Create, Write, Close };

// The failure number for `error` (an errno value) raised by `step`.
//
//   errno                                  create   write / close
//   ENOENT ENOTDIR ENAMETOOLONG ELOOP        3        162
//   EMFILE ENFILE                            4        162
//   EACCES EPERM EISDIR ETXTBSY EEXIST       5        5
//   EROFS (read-only file system)            5        150
//   ENOSPC EDQUOT EFBIG (disk full)          101      101
//   ENXIO ENODEV ENOMEDIUM (not ready)       152      152
//   EMEDIUMTYPE                              157      157
//   EIO                                      162      160
//   anything else                            162      162
//
// A write that stores fewer bytes than asked without an errno is 101 too
// (the caller decides that). A file of that name that exists with no write
// permission at all counts as EACCES even for a user whom the system would
// let write it (see ApplicationFile::Create).
int FailureNumberFor(FileStep step, int error);

}  // namespace appform
