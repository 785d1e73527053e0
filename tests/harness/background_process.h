#pragma once
// Child processes of the test's: one that runs beside it, a private server
// (sshd, haproxy) in the foreground mode of its own, its standard input
// /dev/null, its output to a file, no signals blocked whatever the test's
// threads block, which the caller ends with EndChild; and one run to its
// end (a tool, a script) with its output collected.
#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

// Starts argv[0] (an absolute path). `outputFile` receives its standard
// output and error; empty: /dev/null. Throws std::runtime_error when it
// cannot fork.
pid_t StartChild(const std::vector<std::string>& argv, const std::string& outputFile = {});

// True once the child has ended (it is then reaped).
bool ChildEnded(pid_t pid);

// Sends `signal` and waits for the child's end.
void EndChild(pid_t pid, int signal);

// Runs argv[0] (an absolute path) to its end, standard input /dev/null, with
// its standard output and error together in `output`; its exit code, or -1
// when it could not run or was killed.
int RunToEnd(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace harness
