#pragma once
// The one place where the platform's file errors (errno values) become the
// reader's run-time error numbers.
namespace reader {

// Which file step failed: the defaults differ. An open refused for a reason
// not in the table is "File not found"; a read is "Path/File access error".
enum class FileStep { Open, Read };

int RunTimeErrorForErrno(int errnoValue, FileStep step);

}  // namespace reader
